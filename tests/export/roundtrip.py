#!/usr/bin/env python3
"""The export read back, against what dbfread reads from the dBase tables.

For every end-to-end case (tests/e2e/cases/*/input), for the example pages
and, when it exists, for the folder of real pages ../shared/pages: the
program runs in a scratch copy, then `patdb export sqlite` and `patdb
export csv`.  Every value of every record of the seven tables, read back
from the SQLite file (Python's sqlite3) and from the CSV files (Python's
csv), must equal what dbfread reads from the dBase tables and their memo
files after the decoding of each page's character set (latin-1 unless
the run's note patdb-run.txt says UTF-8); the database must pass SQLite's
own integrity and foreign-key checks and its table `source` must name the
pages.  The columns the export adds behind the tables' own are checked
against values made here: PAGE from NR, ISO dates parsed with Python's
datetime, ti.FILE from pages.csv (the real pages are numbered with `patdb
number`), the table `run`; an issue year of 0 is NULL.  The real pages are
read a second time with --any-layout, whose further tables go through the
same comparison.  Then the failures, through the command line: a table missing, cut
short or with a wrong header, and a disk that fills up, each exit 1 with
a message naming the file and leave no output file (an earlier one stays
as it was).

Exit 0: all agree; 1: a difference; 77: dbfread is missing (skipped),
unless PATDB_REQUIRE_READERS=1, when that fails.
"""

import argparse
import csv
import datetime
import os
import resource
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile

SKIP = 77
EXACT = ["PATCOUNT_EXACT", "WORDCOUNT_EXACT", "FWORDCOUNT_EXACT"]
TABLES = ["ti", "inv", "ass", "usclass", "patref", "litref", "words"]
MORE_TABLES = ["cpcclass", "intclass", "applicant", "details", "related", "priority"]
# The dates of the tables, and the forms the pages write them in.
DATES = {("ti", "DATE"), ("ti", "FILED"), ("patref", "DATE"), ("related", "FILED"),
         ("related", "ISSUED"), ("priority", "DATE"), ("details", "PCTFILED"),
         ("details", "PCT371"), ("details", "PRIORPUB")}
DAY_FORMS = ["%B %d %Y", "%b %d %Y", "%Y-%m-%d"]
MONTH_FORMS = ["%B %Y", "%b %Y"]


def iso(text, table, column):
    """The ISO date the export should give for a date text, or None."""
    if column == "PRIORPUB":
        if ";" not in text:
            return None
        text = text.rsplit(";", 1)[1]
    # Points and commas only part the words ("Sep., 1998").
    text = " ".join(text.replace(".", " ").replace(",", " ").split())
    text = text[:3] + text[4:] if text.lower().startswith("sept ") else text
    for forms, out in ((DAY_FORMS, "%Y-%m-%d"), (MONTH_FORMS, "%Y-%m")):
        for form in forms:
            try:
                return datetime.datetime.strptime(text, form).strftime(out)
            except ValueError:
                pass
    return None


def added_columns(table, names):
    """The columns the export puts behind a table's own, in order."""
    out = []
    if "NR" in names:
        out.append("PAGE")
    if table == "ti":
        out += ["FILE", "CHARSET"]
    out += [c + "_ISO" for c in names if (table, c) in DATES]
    return out


def read_note(folder):
    """The pages the run's note names as UTF-8, and the note's lines; None without one."""
    path = os.path.join(folder, "patdb-run.txt")
    if not os.path.exists(path):
        return None
    lines = [line.split("\t") for line in open(path, encoding="ascii").read().splitlines()]
    note = {w[0]: w[1] for w in lines if len(w) == 2}
    note["utf8"] = {int(w[1]) for w in lines if len(w) == 3 and w[0] == "charset" and w[2] == "utf-8"}
    return note


def page_text(value, utf8):
    """A text as dbfread decodes it in latin-1, taken as the page's UTF-8 where it was."""
    if not utf8 or not isinstance(value, str):
        return value
    try:
        return value.encode("latin-1").decode("utf-8")
    except UnicodeDecodeError:
        return value


def dbf_records(folder, table):
    import dbfread  # Debian: python3-dbfread
    dbf = dbfread.DBF(os.path.join(folder, table + ".dbf"), encoding="latin-1",
                      char_decode_errors="strict", load=True)
    return [f.name for f in dbf.fields], {f.name: f.type for f in dbf.fields}, \
        [list(r.values()) for r in dbf.records]


def patdb(binary, *args, **kw):
    return subprocess.run([binary, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, **kw)


def same_csv(want, got, ftype):
    if want is None:
        return got == ""
    if ftype == "N":
        try:
            return float(got) == want and (isinstance(want, float) or got == str(want))
        except ValueError:
            return False
    return got == want


def snapshot(folder):
    """Every entry of the folder with its bytes (None for a folder)."""
    out = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as fh:
                out[name] = (fh.read(), os.stat(path).st_mtime_ns)
        else:
            out[name] = None
    return out


def check_folder(binary, label, folder, problems, any_layout=False):
    run = patdb(binary, "-C", folder, *(["--any-layout"] if any_layout else []))
    if run.returncode != 0:
        problems.append(f"{label}: patdb exit {run.returncode}: {run.stderr}")
        return 0
    before = snapshot(folder)
    for args in (("sqlite", "patents.sqlite"), ("csv", "csv")):
        out = patdb(binary, "export", *args, "-C", folder)
        if out.returncode != 0:
            problems.append(f"{label}: export {args[0]} exit {out.returncode}: {out.stderr}")
            return 0
    after = snapshot(folder)
    if {k: v for k, v in after.items() if k not in ("patents.sqlite", "csv")} != before:
        problems.append(f"{label}: the export changed the folder's files")
    db = sqlite3.connect(os.path.join(folder, "patents.sqlite"))
    for pragma in ("integrity_check", "foreign_key_check"):
        result = db.execute(f"PRAGMA {pragma}").fetchall()
        if result not in ([("ok",)], []):
            problems.append(f"{label}: PRAGMA {pragma}: {result[:3]}")
    note = read_note(folder)
    utf8_pages = note["utf8"] if note else set()
    files = {}
    if os.path.exists(os.path.join(folder, "pages.csv")):
        with open(os.path.join(folder, "pages.csv"), encoding="utf-8", newline="") as fh:
            files = {int(r[0][1:]): r[1] for r in list(csv.reader(fh))[1:]}
    tables = list(TABLES)
    if note and note.get("reading") == "any-layout":
        tables += [t for t in MORE_TABLES if os.path.exists(os.path.join(folder, t + ".dbf"))]
    values = 0
    ti_keys = []
    for table in tables:
        names, types, want = dbf_records(folder, table)
        if table == "ti":
            ti_keys = [r[0] for r in want]
        added = added_columns(table, names)
        if "NR" in names:
            at = names.index("NR")
            for record in want:
                page = int(record[at][1:])
                utf8 = page in utf8_pages
                record[:] = [page_text(v, utf8) for v in record]
                record.append(page)
                if table == "ti":
                    record += [files.get(page), "utf-8" if utf8 else "latin-1"]
        for record in want:
            record += [iso(record[names.index(c[:-4])] or "", table, c[:-4])
                       for c in added if c.endswith("_ISO")]
            if table == "ti" and record[names.index("YEAR")] == 0:
                record[names.index("YEAR")] = None  # no year on the page
        if table == "words" and utf8_pages:
            continue  # places of UTF-8 and latin-1 pages merge; the C++ tests check that
        names = names + added
        types.update({c: "N" if c == "PAGE" else "C" for c in added})
        cursor = db.execute(f'SELECT * FROM "{table}" ORDER BY rowid')
        # words carries the exact counts beside the stored ones.
        exact = EXACT if table == "words" else []
        if [d[0] for d in cursor.description] != names + exact:
            problems.append(f"{label}: {table}: columns {[d[0] for d in cursor.description]}")
        got = cursor.fetchall()
        with open(os.path.join(folder, "csv", table + ".csv"), "rb") as fh:
            raw = fh.read()
        if raw.startswith(b"\xef\xbb\xbf"):
            problems.append(f"{label}: {table}.csv starts with a byte-order mark")
        with open(os.path.join(folder, "csv", table + ".csv"), encoding="utf-8", newline="") as fh:
            rows = list(csv.reader(fh))
        if rows[0] != names + exact:
            problems.append(f"{label}: {table}.csv header {rows[0]}")
        rows = rows[1:]
        if len(got) != len(want) or len(rows) != len(want):
            problems.append(f"{label}: {table}: {len(got)} rows in SQLite, {len(rows)} in CSV, "
                            f"{len(want)} in the table")
            continue
        if exact:
            problems += exact_problems(label, names, want, got)
        for n, (w, s, c) in enumerate(zip(want, got, rows), 1):
            for name, wv, sv, cv in zip(names, w, s, c):
                values += 1
                if sv != wv or type(sv) is not type(wv):
                    problems.append(f"{label}: {table} record {n} {name}: SQLite {sv!r}, "
                                    f"dbfread {wv!r}")
                if not same_csv(wv, cv, types[name]):
                    problems.append(f"{label}: {table} record {n} {name}: CSV {cv!r}, "
                                    f"dbfread {wv!r}")
    source = db.execute("SELECT FIRST_PAGE, LAST_PAGE, PAGES, VERSION FROM source").fetchall()
    page = lambda key: "r" + key[1:] + ".htm"  # noqa: E731
    expect = [(page(ti_keys[0]) if ti_keys else None, page(ti_keys[-1]) if ti_keys else None,
               len(ti_keys))]
    if [s[:3] for s in source] != expect or not source[0][3].startswith("patdb "):
        problems.append(f"{label}: source {source}, expected {expect}")
    run_row = db.execute("SELECT READING, VERSION, TIME, PAGES, UTF8_PAGES FROM run").fetchall()
    if note:
        expect = [(note.get("reading"), note.get("version"), note.get("time"),
                   int(note.get("pages")), len(utf8_pages))]
    else:
        expect = [(None, None, None, len(ti_keys), None)]
    if run_row != expect:
        problems.append(f"{label}: run {run_row}, expected {expect}")
    if not os.path.exists(os.path.join(folder, "csv", "run.csv")):
        problems.append(f"{label}: no csv/run.csv")
    db.close()
    return values


def exact_problems(label, names, want, got):
    """Where no count overflowed, the exact counts are the stored ones (0
    for blank), the weighted one up to the five decimals that each
    addition keeps."""
    problems = []
    at = {name: names.index(name) for name in ("WORD", "PATCOUNT", "WORDCOUNT", "FWORDCOUNT")}
    for w, s in zip(want, got):
        patents, entries, weighted = s[len(names):]
        stored = [w[at[name]] or 0 for name in ("PATCOUNT", "WORDCOUNT", "FWORDCOUNT")]
        if [patents, entries] != stored[:2] or abs(weighted - stored[2]) > 1e-5 * entries + 1e-9:
            problems.append(f"{label}: words {w[at['WORD']]!r}: exact {(patents, entries, weighted)}"
                            f", stored {stored}")
    return problems


def check_charsets(binary, pages, problems):
    """One page saved in latin-1 and again in UTF-8 (without a meta tag, as
    its bytes tell): the export gives the same UTF-8 names for both, and
    one place in words.  Needs a run that notes each page's character set."""
    with open(os.path.join(pages, "r1.htm"), "rb") as fh:
        page = fh.read().decode("ascii")
    page = page.replace("Brandt; Heike", "Br\u00e4ndt; Heike").replace("Gottingen", "G\u00f6ttingen")
    with tempfile.TemporaryDirectory(prefix="patdb-export-charset-") as folder:
        for name, encoding in (("r1.htm", "latin-1"), ("r2.htm", "utf-8")):
            with open(os.path.join(folder, name), "wb") as fh:
                fh.write(page.encode(encoding))
        # The lists on standard output hold the pages' bytes: not read as text.
        subprocess.run([binary, "-C", folder], stdin=subprocess.DEVNULL, capture_output=True,
                       check=True)
        if not os.path.exists(os.path.join(folder, "patdb-run.txt")):
            print("SKIPPED the character sets: the run left no patdb-run.txt")
            return
        out = patdb(binary, "export", "sqlite", "out.sqlite", "-C", folder)
        if out.returncode != 0:
            problems.append(f"charsets: export exit {out.returncode}: {out.stderr}")
            return
        db = sqlite3.connect(os.path.join(folder, "out.sqlite"))
        rows = {nr: db.execute("SELECT INV, CITY, STATE, COUNTRY FROM inv WHERE NR = ? "
                               "ORDER BY INVNR", (nr,)).fetchall() for nr in ("n1", "n2")}
        names = [r[0] for r in rows["n1"]] + [r[1] for r in rows["n1"]]
        if rows["n1"] != rows["n2"] or "Br\u00e4ndt; Heike" not in names \
                or "G\u00f6ttingen" not in names:
            problems.append(f"charsets: inv of the latin-1 and the UTF-8 page: {rows}")
        charsets = db.execute("SELECT CHARSET FROM ti ORDER BY PAGE").fetchall()
        if charsets != [("latin-1",), ("utf-8",)]:
            problems.append(f"charsets: ti.CHARSET {charsets}")
        place = db.execute("SELECT WORDCOUNT, PATCOUNT FROM words WHERE WORD LIKE 'G%ttingen, DE'")
        if place.fetchall() != [(2, 2)]:
            problems.append("charsets: words: " + repr(db.execute("SELECT * FROM words").fetchall()))
        db.close()


def leftovers(folder, before):
    return sorted(set(os.listdir(folder)) - before)


def fill_disk():
    # A file size limit stands for a full disk: a write past it fails
    # with EFBIG instead of killing the process.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))


def check_failures(binary, case, problems):
    """Damaged and missing tables and a full disk: exit 1, a message, no file."""
    damages = [
        ("inv.dbf cut short", "inv.dbf", lambda b: b[:len(b) - 40], "inv.dbf: cut short"),
        ("ti.dbf with a wrong header", "ti.dbf", lambda b: b"\x30" + b[1:],
         "ti.dbf: not a dBase III table"),
        ("ti.dbt cut short", "ti.dbt", lambda b: b[:600], "ti.dbt"),
        ("words.dbf missing", "words.dbf", None, "words.dbf is missing"),
        ("a full disk", None, None, "patents.sqlite"),
    ]
    for what, name, damage, message in damages:
        with tempfile.TemporaryDirectory(prefix="patdb-export-fail-") as folder:
            for entry in os.listdir(case):
                shutil.copy(os.path.join(case, entry), folder)
            patdb(binary, "-C", folder, check=True)
            with open(os.path.join(folder, "patents.sqlite"), "wb") as fh:
                fh.write(b"earlier export")
            if name:
                path = os.path.join(folder, name)
                if damage is None:
                    os.remove(path)
                else:
                    with open(path, "rb") as fh:
                        data = damage(fh.read())
                    with open(path, "wb") as fh:
                        fh.write(data)
            before = set(os.listdir(folder))
            for fmt, target in (("sqlite", "patents.sqlite"), ("csv", "csv")):
                out = patdb(binary, "export", fmt, target, "-C", folder,
                            preexec_fn=fill_disk if name is None else None)
                msg = message if fmt == "sqlite" or name else "csv/"
                if out.returncode != 1 or msg not in out.stderr:
                    problems.append(f"{what}, {fmt}: exit {out.returncode}, stderr {out.stderr!r}")
                if leftovers(folder, before):
                    problems.append(f"{what}, {fmt}: left {leftovers(folder, before)}")
            with open(os.path.join(folder, "patents.sqlite"), "rb") as fh:
                if fh.read() != b"earlier export":
                    problems.append(f"{what}: the earlier patents.sqlite was changed")


def check_random_damage(binary, case, problems, rounds=40):
    """Bytes of the tables changed at random (seeded): the export says
    done (0) or names a fault (1), never crashes, and leaves no stray file."""
    import random
    rng = random.Random(16)
    with tempfile.TemporaryDirectory(prefix="patdb-export-random-") as folder:
        for entry in os.listdir(case):
            shutil.copy(os.path.join(case, entry), folder)
        patdb(binary, "-C", folder, check=True)
        names = [t + ".dbf" for t in TABLES] + ["ti.dbt", "litref.dbt"]
        originals = {}
        for name in names:
            with open(os.path.join(folder, name), "rb") as fh:
                originals[name] = fh.read()
        before = set(os.listdir(folder))
        for n in range(rounds):
            name = rng.choice(names)
            data = bytearray(originals[name])
            for _ in range(rng.randint(1, 4)):
                at = rng.randrange(min(len(data), 600 if rng.random() < 0.6 else len(data)))
                data[at] = rng.randrange(256)
            if rng.random() < 0.2:
                data = data[:rng.randrange(len(data))]
            with open(os.path.join(folder, name), "wb") as fh:
                fh.write(data)
            for fmt, target in (("sqlite", "out.sqlite"), ("csv", "csv")):
                out = patdb(binary, "export", fmt, target, "-C", folder)
                if out.returncode not in (0, 1) or (out.returncode == 1) != ("wrote" not in out.stderr):
                    problems.append(f"random damage {n} of {name}, {fmt}: exit {out.returncode}, "
                                    f"{out.stderr[-300:]!r}")
                shutil.rmtree(os.path.join(folder, "csv"), ignore_errors=True)
                if os.path.exists(os.path.join(folder, "out.sqlite")):
                    os.remove(os.path.join(folder, "out.sqlite"))
                if leftovers(folder, before):
                    problems.append(f"random damage {n} of {name}, {fmt}: left {leftovers(folder, before)}")
            with open(os.path.join(folder, name), "wb") as fh:
                fh.write(originals[name])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--patdb", required=True)
    parser.add_argument("--source", required=True, help="the source tree")
    args = parser.parse_args()
    args.patdb = os.path.abspath(args.patdb)
    try:
        import dbfread  # noqa: F401
    except ImportError:
        print("dbfread is missing (apt-get install python3-dbfread)")
        return 1 if os.environ.get("PATDB_REQUIRE_READERS") == "1" else SKIP

    folders = []
    cases = os.path.join(args.source, "tests", "e2e", "cases")
    for case in sorted(os.listdir(cases)):
        if os.path.isdir(os.path.join(cases, case, "input")):
            folders.append((case, os.path.join(cases, case, "input")))
    folders.append(("examples", os.path.join(args.source, "examples", "pages")))
    shared = os.path.join(args.source, "..", "shared", "pages")
    if os.path.isdir(shared):
        folders.append(("shared pages", shared))  # named by patent number
    else:
        print(f"SKIPPED the real pages: {shared} does not exist")

    # Some real pages' abstracts run on past 128 KB, the csv module's default limit.
    csv.field_size_limit(sys.maxsize)
    problems = []
    values = 0
    for label, source in folders:
        for any_layout in (False, True) if label == "shared pages" else (False,):
            with tempfile.TemporaryDirectory(prefix="patdb-export-") as folder:
                entries = sorted(e for e in os.listdir(source)
                                 if not e.startswith(".") and os.path.isfile(os.path.join(source, e)))
                pages = [e for e in entries if e.endswith(".htm")]
                if all(p[0] == "r" and p[1:-4].isdigit() for p in pages):
                    for entry in entries:
                        shutil.copy(os.path.join(source, entry), folder)
                else:
                    # Pages named otherwise become r1.htm, r2.htm, ... in name
                    # order, and pages.csv names them, as the user would do it.
                    number = patdb(args.patdb, "number", *pages, "-C", folder, cwd=source)
                    if number.returncode != 0:
                        problems.append(f"{label}: patdb number: {number.stderr}")
                        continue
                values += check_folder(args.patdb, label + (" (--any-layout)" if any_layout else ""),
                                       folder, problems, any_layout)
    check_charsets(args.patdb, os.path.join(args.source, "examples", "pages"), problems)
    check_failures(args.patdb, os.path.join(args.source, "examples", "pages"), problems)
    check_random_damage(args.patdb, os.path.join(args.source, "examples", "pages"), problems)
    summary = f"{len(folders)} folders, {values} values compared, {len(problems)} differences"
    print("\n".join(problems[:50] + [summary]))
    return int(bool(problems))


if __name__ == "__main__":
    sys.exit(main())
