#!/usr/bin/env python3
"""Derives the outline and bounding-box files of data/places/ from Natural
Earth (through the npm package world-atlas) and the US Census Bureau's
state outlines (through the npm package us-atlas).

    npm install --prefix /tmp/atlas world-atlas@2.0.2 us-atlas@3.0.1 \
        i18n-iso-countries@7.14.0
    python3 scripts/places/derive_outlines.py /tmp/atlas/node_modules data/places

Writes
  outlines.txt       the country outlines (1:110m) and the US states, which
                     the map picture draws; compiled into the program
  country_bbox.tsv   ISO2, min_lon, min_lat, max_lon, max_lat of every
                     country, from the finer 1:50m outlines (which keep the
                     small islands and city states that 1:110m drops)

outlines.txt has one ring a line: a layer letter (C a country, S a US
state), the ISO 3166-1 alpha-2 code or the state's postal code, then the
ring's points in hundredths of a degree, longitude and latitude: the first
point absolute, each later one as the difference to the one before.
i18n-iso-countries gives the alpha-2 code of each numeric code.
"""
import json
import math
import os
import sys

# The few Natural Earth units that have no ISO numeric code, and the
# countries whose boxes take them in (a disputed area goes into the box of
# each country that holds or claims it, as the coarse outlines draw it in
# one or the other).
NAMED = {"Kosovo": ["XK"], "N. Cyprus": ["CY"], "Somaliland": ["SO"],
         "Indian Ocean Ter.": ["AU"], "Siachen Glacier": ["IN", "PK"]}

# US states and territories by FIPS code.
FIPS = {"01": "AL", "02": "AK", "04": "AZ", "05": "AR", "06": "CA", "08": "CO", "09": "CT",
        "10": "DE", "11": "DC", "12": "FL", "13": "GA", "15": "HI", "16": "ID", "17": "IL",
        "18": "IN", "19": "IA", "20": "KS", "21": "KY", "22": "LA", "23": "ME", "24": "MD",
        "25": "MA", "26": "MI", "27": "MN", "28": "MS", "29": "MO", "30": "MT", "31": "NE",
        "32": "NV", "33": "NH", "34": "NJ", "35": "NM", "36": "NY", "37": "NC", "38": "ND",
        "39": "OH", "40": "OK", "41": "OR", "42": "PA", "44": "RI", "45": "SC", "46": "SD",
        "47": "TN", "48": "TX", "49": "UT", "50": "VT", "51": "VA", "53": "WA", "54": "WV",
        "55": "WI", "56": "WY", "60": "AS", "66": "GU", "69": "MP", "72": "PR", "78": "VI"}


def decode_arcs(topology):
    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def simplify(points, tolerance):
    """Douglas-Peucker, keeping both ends."""
    if tolerance <= 0 or len(points) < 3:
        return points
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        first, last = stack.pop()
        (x1, y1), (x2, y2) = points[first], points[last]
        length = math.hypot(x2 - x1, y2 - y1)
        worst, at = 0.0, -1
        for i in range(first + 1, last):
            x, y = points[i]
            if length == 0:
                d = math.hypot(x - x1, y - y1)
            else:
                d = abs((x2 - x1) * (y1 - y) - (x1 - x) * (y2 - y1)) / length
            if d > worst:
                worst, at = d, i
        if worst > tolerance:
            keep[at] = True
            stack += [(first, at), (at, last)]
    return [p for p, k in zip(points, keep) if k]


def rings(geometry, arcs):
    polygons = {"Polygon": [geometry.get("arcs", [])],
                "MultiPolygon": geometry.get("arcs", [])}.get(geometry.get("type"), [])
    for polygon in polygons:
        for ring in polygon:
            points = []
            for index in ring:
                arc = arcs[index] if index >= 0 else arcs[~index][::-1]
                points.extend(arc if not points else arc[1:])
            yield points


def encode(points):
    out, last = [], None
    for lon, lat in points:
        p = (round(lon * 100), round(lat * 100))
        if p == last:
            continue
        out.append(p if last is None else (p[0] - last[0], p[1] - last[1]))
        last = p
    return out if len(out) >= 3 else None


def outline_lines(path, layer, code_of, tolerance, object_name):
    topology = json.load(open(path))
    arcs = [simplify(a, tolerance) for a in decode_arcs(topology)]
    lines = []
    for geometry in topology["objects"][object_name]["geometries"]:
        code = code_of(geometry)
        if not code:
            continue
        for ring in rings(geometry, arcs):
            encoded = encode(ring)
            if encoded:
                lines.append(f"{layer} {code} " + " ".join(f"{x} {y}" for x, y in encoded))
    return lines


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    modules, out = sys.argv[1], sys.argv[2]
    codes = {numeric: alpha2 for alpha2, _, numeric, _ in
             json.load(open(os.path.join(modules, "i18n-iso-countries", "codes.json")))}

    def countries(geometry):
        code = codes.get(geometry.get("id"))
        return [code] if code else NAMED.get(geometry["properties"]["name"], [])

    def country(geometry):
        return (countries(geometry) or [None])[0]

    def state(geometry):
        return FIPS.get(geometry.get("id"))

    world = os.path.join(modules, "world-atlas")
    states = os.path.join(modules, "us-atlas", "states-10m.json")
    versions = {name: json.load(open(os.path.join(modules, name, "package.json")))["version"]
                for name in ("world-atlas", "us-atlas", "i18n-iso-countries")}
    lines = [
        "# Country outlines: Natural Earth 1:110m admin 0 countries (public domain),",
        f"# from the npm package world-atlas {versions['world-atlas']}.",
        "# US state outlines: US Census Bureau cartographic boundaries 1:10m (public",
        f"# domain), from the npm package us-atlas {versions['us-atlas']}, simplified.",
        f"# ISO codes from the npm package i18n-iso-countries {versions['i18n-iso-countries']}.",
        "# Made by scripts/places/derive_outlines.py; one ring a line, see there.",
    ]
    lines += outline_lines(os.path.join(world, "countries-110m.json"), "C", country, 0, "countries")
    lines += outline_lines(states, "S", state, 0.03, "states")
    with open(os.path.join(out, "outlines.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    topology = json.load(open(os.path.join(world, "countries-50m.json")))
    arcs = decode_arcs(topology)
    boxes = {}
    for geometry in topology["objects"]["countries"]["geometries"]:
        for code in countries(geometry):
            for ring in rings(geometry, arcs):
                for lon, lat in ring:
                    box = boxes.setdefault(code, [lon, lat, lon, lat])
                    box[0], box[1] = min(box[0], lon), min(box[1], lat)
                    box[2], box[3] = max(box[2], lon), max(box[3], lat)
    with open(os.path.join(out, "country_bbox.tsv"), "w") as f:
        f.write("ISO2\tmin_lon\tmin_lat\tmax_lon\tmax_lat\n")
        for code in sorted(boxes):
            b = boxes[code]
            # Outward to the hundredth, so that the box holds the outline.
            f.write("%s\t%.2f\t%.2f\t%.2f\t%.2f\n" % (
                code, math.floor(b[0] * 100) / 100, math.floor(b[1] * 100) / 100,
                math.ceil(b[2] * 100) / 100, math.ceil(b[3] * 100) / 100))


if __name__ == "__main__":
    main()
