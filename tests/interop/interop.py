#!/usr/bin/env python3
"""Third-party readers against the end-to-end expectations.

For every end-to-end case folder (tests/e2e/cases/*/), the program runs in
a scratch copy of input/, and every table it leaves is read with widely
used dBase readers that users have (dbfread from Python, dbffile from npm,
Perl's XBase); every index is walked with Perl's XBase::Index.  Each
reader must see the records, fields, numbers and memo texts that the
case's expected.txt (worked out by hand) says the program writes.

Exit 0: all agree; 1: a difference; 77: a reader is missing (the test is
skipped), unless PATDB_REQUIRE_READERS=1, when a missing reader fails.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77


def unescape(text):
    """The dump's quoted form back to bytes: \\xHH, \\\\ and \\"."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and text[i + 1] == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        elif c == "\\":
            out.append(ord(text[i + 1]))
            i += 2
        else:
            out.append(ord(c))
            i += 1
    return bytes(out)


def parse_expected(path):
    """{file: {"fields": [(name, type)], "records": [{name: value}]}} for
    tables and {file: [(key, recno)]} for indexes.  Values: bytes for C,
    the stored text (or None when blank) for N, bytes or None for M."""
    tables, indexes = {}, {}
    current = None
    with open(path, encoding="latin-1") as fh:
        for line in fh.read().splitlines():
            if line.startswith("=== "):
                name = line[4:]
                current = None
                if name.endswith(".dbf"):
                    current = tables.setdefault(name, {"fields": [], "records": []})
                elif name.endswith(".ntx"):
                    current = indexes.setdefault(name, [])
                continue
            if current is None:
                continue
            if isinstance(current, list):
                m = re.match(r'^"(.*)" -> (\d+)$', line)
                if m:
                    current.append((unescape(m.group(1)).rstrip(b" "), int(m.group(2))))
                continue
            if line.startswith("# field "):
                _, _, fname, ftype, *_ = line.split(" ")
                current["fields"].append((fname, ftype))
            elif line.startswith("record "):
                if "deleted" in line:
                    raise SystemExit(f"{path}: deleted records are not expected in a run's tables")
                current["records"].append({})
            elif line.startswith("  ") and current["records"]:
                fname, _, value = line.strip().partition(": ")
                ftype = dict(current["fields"])[fname]
                if value == "blank":
                    parsed = None
                elif ftype == "M":
                    parsed = unescape(value[len('memo "'):-1])
                elif ftype == "N":
                    parsed = value
                else:
                    parsed = unescape(value[1:-1])
                current["records"][-1][fname] = parsed
    return tables, indexes


def same_number(stored, seen):
    if stored is None:
        return seen is None or seen == ""
    if seen is None:
        return False
    try:
        return abs(float(stored) - float(seen)) < 1e-9
    except ValueError:
        return False


def same_text(expected, seen, ftype):
    if seen is None:
        seen = ""
    if isinstance(seen, bytes):
        seen = seen.decode("latin-1")
    want = (expected or b"").decode("latin-1")
    if ftype == "C":
        return want.rstrip(" ") == seen.rstrip(" ")
    return want == seen


def compare(reader, table, expected, seen_records, problems):
    want = expected["records"]
    if len(seen_records) != len(want):
        problems.append(f"{reader} {table}: {len(seen_records)} records, expected {len(want)}")
        return
    types = dict(expected["fields"])
    for n, (w, s) in enumerate(zip(want, seen_records), 1):
        for fname, value in w.items():
            got = s.get(fname)
            ok = same_number(value, got) if types[fname] == "N" else same_text(value, got, types[fname])
            if not ok:
                problems.append(f"{reader} {table} record {n} {fname}: read {got!r}, expected {value!r}")


def read_dbfread(path):
    import dbfread  # Debian: python3-dbfread
    table = dbfread.DBF(path, encoding="latin-1", char_decode_errors="strict", load=True)
    if table.deleted:
        raise RuntimeError("deleted records present")
    return [dict(r) for r in table.records]


def read_dbffile(path):
    out = subprocess.run(["node", os.path.join(HERE, "read_dbffile.js"), path],
                         capture_output=True, check=True, env=dict(os.environ)).stdout
    data = json.loads(out.decode("latin-1"))
    if any(r["deleted"] for r in data["records"]):
        raise RuntimeError("deleted records present")
    return [r["values"] for r in data["records"]]


def read_xbase(path, fields):
    out = subprocess.run(["perl", os.path.join(HERE, "read_xbase.pl"), path],
                         capture_output=True, check=True).stdout.decode("latin-1")
    records = []
    for line in out.splitlines():
        parts = line.split("\t")
        if parts[0] == "1":
            raise RuntimeError("deleted records present")
        values = [None if p == "null" else json.loads(p) for p in parts[1:]]
        records.append(dict(zip([f for f, _ in fields], values)))
    return records


def read_xbase_index(path):
    out = subprocess.run(["perl", os.path.join(HERE, "read_xbase.pl"), path],
                         capture_output=True, check=True).stdout.decode("latin-1")
    entries = []
    for line in out.splitlines():
        key, recno = line.rsplit("\t", 1)
        entries.append((json.loads(key).encode("latin-1").rstrip(b" "), int(recno)))
    return entries


def readers_available():
    missing = []
    try:
        import dbfread  # noqa: F401
    except ImportError:
        missing.append("dbfread (apt-get install python3-dbfread)")
    node_dir = os.environ.get("INTEROP_NODE_DIR", "")
    if not shutil.which("node") or not os.path.isdir(os.path.join(node_dir, "node_modules", "dbffile")):
        missing.append("dbffile (npm install --prefix $INTEROP_NODE_DIR dbffile@1.13.0)")
    if subprocess.run(["perl", "-MXBase", "-MXBase::Index", "-e", "1"], capture_output=True).returncode:
        missing.append("Perl XBase (apt-get install libdbd-xbase-perl)")
    return missing


def main():
    # The Debian readers live in the system's Python; another python3 first
    # on PATH would not see them.
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3" \
            and not os.environ.get("PATDB_INTEROP_REEXEC"):
        try:
            import dbfread  # noqa: F401
        except ImportError:
            os.environ["PATDB_INTEROP_REEXEC"] = "1"
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--patdb", required=True)
    parser.add_argument("--cases", required=True)
    args = parser.parse_args()

    missing = readers_available()
    if missing:
        print("missing readers: " + "; ".join(missing))
        return 1 if os.environ.get("PATDB_REQUIRE_READERS") == "1" else SKIP

    problems = []
    checked = 0
    for case in sorted(os.listdir(args.cases)):
        case_dir = os.path.join(args.cases, case)
        if not os.path.isfile(os.path.join(case_dir, "expected.txt")):
            continue
        tables, indexes = parse_expected(os.path.join(case_dir, "expected.txt"))
        with tempfile.TemporaryDirectory(prefix="patdb-interop-") as scratch:
            for entry in os.listdir(os.path.join(case_dir, "input")):
                if not entry.startswith("."):
                    shutil.copy(os.path.join(case_dir, "input", entry), scratch)
            run = subprocess.run([args.patdb, "-C", scratch], stdin=subprocess.DEVNULL,
                                 capture_output=True)
            if run.returncode != 0:
                problems.append(f"{case}: patdb exit {run.returncode}: {run.stderr.decode(errors='replace')}")
                continue
            for table, expected in sorted(tables.items()):
                path = os.path.join(scratch, table)
                for reader, read in (("dbfread", read_dbfread), ("dbffile", read_dbffile),
                                     ("xbase", lambda p: read_xbase(p, expected["fields"]))):
                    try:
                        seen = read(path)
                    except Exception as error:  # a reader that fails is a finding too
                        problems.append(f"{case}: {reader} {table}: {error}")
                        continue
                    compare(f"{case}: {reader}", table, expected, seen, problems)
                    checked += 1
            for index, expected in sorted(indexes.items()):
                try:
                    seen = read_xbase_index(os.path.join(scratch, index))
                except Exception as error:
                    problems.append(f"{case}: XBase::Index {index}: {error}")
                    continue
                if seen != expected:
                    problems.append(f"{case}: XBase::Index {index}: {seen[:5]}... expected {expected[:5]}...")
                checked += 1
    for p in problems[:50]:
        print(p)
    print(f"{checked} table and index reads, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
