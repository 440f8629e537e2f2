#!/usr/bin/env python3
"""Derives data/places/country_boxes.tsv: the bounding box of every
country's outline, by ISO 3166 two-letter code, for the test that no
place is ever located outside its country.

Sources (npm packages, fetched with `npm pack` unless --from names a folder
that holds them unpacked as <name>-<version>/package):

  world-atlas@2.0.2          Natural Earth 1:10m country outlines (public domain)
  i18n-iso-countries@7.14.0  ISO 3166 numeric -> two-letter codes (MIT)

Output: one line a country, tab-separated: code, west, south, east, north
(degrees).  A country whose outline crosses the 180th meridian spans all
longitudes.

Usage: scripts/derive_country_boxes.py [--from DIR] [--out data/places/country_boxes.tsv]
"""

import argparse
import json
import os
import subprocess
import tarfile
import tempfile

# Land that GeoNames counts to a country and the outlines do not (a
# disputed area, a base, an islet the 1:10m outlines leave out): code,
# south, west, north, east.
ADDITIONS = [
    ("UA", 44.3, 32.4, 46.3, 36.7),     # Crimea
    ("CY", 34.5, 32.2, 35.75, 34.65),   # the whole island
    ("GB", 34.5, 32.8, 35.2, 34.0),     # the sovereign base areas on Cyprus
    ("VN", 15.7, 111.1, 17.2, 112.9),   # the Paracel Islands
    ("CN", 15.7, 111.1, 17.2, 112.9),
    ("TW", 25.9, 119.8, 26.4, 120.6),   # Matsu
    ("GR", 36.0, 29.5, 36.3, 29.7),     # Megisti
    ("GR", 39.8, 19.3, 39.9, 19.5),     # Othonoi
    ("AZ", 40.1, 50.5, 40.4, 51.0),     # Neft Daslari
    ("FM", 8.2, 137.3, 8.7, 137.7),     # Ngulu
    ("MH", 11.1, 162.0, 11.7, 162.6),   # Enewetak
    ("TO", -16.2, -174.0, -15.5, -173.5),  # the Niuas
]

PACKAGES = [("world-atlas", "2.0.2"), ("i18n-iso-countries", "7.14.0")]


def fetch(folder):
    out = []
    for name, version in PACKAGES:
        target = os.path.join(folder, f"{name}-{version}")
        if not os.path.isdir(target):
            subprocess.run(["npm", "pack", "--silent", f"{name}@{version}"], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            os.makedirs(target)
            with tarfile.open(os.path.join(folder, f"{name}-{version}.tgz")) as tar:
                tar.extractall(target)
        out.append(os.path.join(target, "package"))
    return out


def decoded_arcs(topology):
    scale = topology["transform"]["scale"]
    translate = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
        arcs.append(points)
    return arcs


def arc_indexes(nested):
    if isinstance(nested, int):
        yield nested if nested >= 0 else ~nested
    else:
        for item in nested:
            yield from arc_indexes(item)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--from", dest="source")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "data",
                                                      "places", "country_boxes.tsv"))
    args = parser.parse_args()
    atlas, iso = fetch(args.source or tempfile.mkdtemp(prefix="boxes-"))
    with open(os.path.join(atlas, "countries-10m.json")) as f:
        topology = json.load(f)
    with open(os.path.join(iso, "codes.json")) as f:
        alpha2 = {numeric: a2 for a2, _, numeric, *_ in json.load(f)}
    arcs = decoded_arcs(topology)
    boxes = {}
    for geometry in topology["objects"]["countries"]["geometries"]:
        code = alpha2.get(geometry.get("id"))
        if not code or "arcs" not in geometry:
            continue
        points = [p for i in arc_indexes(geometry["arcs"]) for p in arcs[i]]
        west, east = min(p[0] for p in points), max(p[0] for p in points)
        south, north = min(p[1] for p in points), max(p[1] for p in points)
        if code in boxes:  # a country in several pieces
            w, s, e, n = boxes[code]
            west, south, east, north = min(w, west), min(s, south), max(e, east), max(n, north)
        boxes[code] = (west, south, east, north)
    for code, south, west, north, east in ADDITIONS:
        w, s, e, n = boxes[code]
        boxes[code] = (min(w, west), min(s, south), max(e, east), max(n, north))
    with open(args.out, "w", newline="\n") as f:
        for code in sorted(boxes):
            f.write(code + "\t" + "\t".join(f"{v:.3f}" for v in boxes[code]) + "\n")


if __name__ == "__main__":
    main()
