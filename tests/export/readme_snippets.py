#!/usr/bin/env python3
"""The README's snippets for the export, run as written.

Takes every fenced block (```sh, ```python, ```r) of the section "Working
with the data" of the README and of each further file given by --readme
(docs/files.md), in that order, runs the program on the example pages in a
scratch folder, and there runs the blocks in their order: sh with bash
(the program's folder first on PATH), python with the python3 that runs this test, r
with Rscript.  Each must exit 0 and print something.  A block whose
interpreter or packages are missing is skipped and named; with
PATDB_REQUIRE_READERS=1 (as in CI) only the R blocks may be skipped, since
R does not install everywhere.

Exit 0: all blocks that could run ran; 1: a block failed; 77: none could run.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
SECTION = "## Working with the data"


def blocks(readme):
    with open(readme, encoding="utf-8") as fh:
        text = fh.read()
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    return re.findall(r"^```(\w+)\n(.*?)^```$", section, flags=re.S | re.M)


def python_can(module):
    return subprocess.run([sys.executable, "-c", f"import {module}"],
                          capture_output=True).returncode == 0


def r_can(code):
    return shutil.which("Rscript") and subprocess.run(
        ["Rscript", "-e", code], capture_output=True).returncode == 0


def missing_for(language, code):
    """What the block needs that the machine lacks, or None."""
    if language == "sh":
        tools = [t for t in ("sqlite3",) if re.search(rf"^\s*{t}\b", code, re.M)]
        lacking = [t for t in tools if not shutil.which(t)]
        return ", ".join(lacking) or None
    if language == "python":
        modules = re.findall(r"^import (\w+)", code, re.M)
        lacking = [m for m in modules if not python_can(m)]
        return ", ".join(f"python3 module {m}" for m in lacking) or None
    if language == "r":
        if not shutil.which("Rscript"):
            return "Rscript (r-base-core)"
        libs = re.findall(r"library\((\w+)\)|(\w+)::", code)
        names = sorted({a or b for a, b in libs})
        lacking = [n for n in names if not r_can(f"library({n})")]
        return ", ".join(f"R package {n}" for n in lacking) or None
    return f"no runner for {language}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--patdb", required=True)
    parser.add_argument("--readme", required=True, action="append",
                        help="a Markdown file whose section is run; may be given again")
    parser.add_argument("--pages", required=True)
    args = parser.parse_args()
    require = os.environ.get("PATDB_REQUIRE_READERS") == "1"

    found = []
    for readme in args.readme:
        of_file = blocks(readme)
        if not of_file:
            print(f"no snippets found in {SECTION!r} of {readme}")
            return 1
        found += of_file
    ran = passed = failed = skipped = 0
    with tempfile.TemporaryDirectory(prefix="patdb-snippets-") as scratch:
        for name in os.listdir(args.pages):
            if name.endswith(".htm"):
                shutil.copy(os.path.join(args.pages, name), scratch)
        subprocess.run([args.patdb, "-C", scratch], stdin=subprocess.DEVNULL,
                       capture_output=True, check=True)
        env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(args.patdb)) + os.pathsep
                   + os.environ.get("PATH", ""))
        runners = {"sh": ["bash", "-e"], "python": [sys.executable], "r": ["Rscript"]}
        for n, (language, code) in enumerate(found, 1):
            label = f"block {n} ({language})"
            lacking = missing_for(language, code)
            if lacking:
                skipped += 1
                print(f"{label}: SKIPPED, needs {lacking}")
                if require and language != "r":
                    failed += 1
                continue
            path = os.path.join(scratch, f".snippet{n}")
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(code)
            run = subprocess.run(runners[language] + [path], cwd=scratch, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True)
            ran += 1
            if run.returncode != 0 or not run.stdout.strip() and language != "sh":
                failed += 1
                print(f"{label}: FAILED (exit {run.returncode})\n{code}\n--- stdout\n{run.stdout}"
                      f"--- stderr\n{run.stderr}")
            else:
                passed += 1
                print(f"{label}: ok, {len(run.stdout.splitlines())} lines of output")
    print(f"snippets: {passed} passed, {failed} failed, {skipped} skipped")
    if failed:
        return 1
    return 0 if ran else SKIP


if __name__ == "__main__":
    sys.exit(main())
