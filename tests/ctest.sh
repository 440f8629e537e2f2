#!/bin/sh
# ctest over a build folder, then why each test that did not run was
# skipped.  ctest lists skipped tests by name only; the reason a test gave
# (GTEST_SKIP() << "...", or the output of a test that exits with its skip
# code) is in the log of the run, and is printed here beside the name.
#
#   tests/ctest.sh BUILD [ctest options...]
#
# The exit status is that of ctest.
set -u
if [ $# -lt 1 ]; then
  echo "usage: tests/ctest.sh BUILD [ctest options...]" >&2
  exit 2
fi
build=$1
shift
summary=$(mktemp)
status_file=$(mktemp)
trap 'rm -f "$summary" "$status_file"' EXIT
{
  ctest --test-dir "$build" "$@"
  echo $? >"$status_file"
} | tee "$summary"
status=$(cat "$status_file")

log="$build/Testing/Temporary/LastTest.log"
skipped=$(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$summary")
if [ -n "$skipped" ] && [ -f "$log" ]; then
  echo
  echo "Why they were skipped:"
  echo "$skipped" | awk -v logfile="$log" '
    # The names of the skipped tests, then one pass over the log: the output
    # of each test stands between "Output:" and "<end of output>"; a Google
    # Test skip gives its reason on the lines behind "...: Skipped".
    { want[$0] = 1; next }
    END {
      while ((getline line < logfile) > 0) {
        if (line ~ /^[0-9]+\/[0-9]+ Test: /) {
          name = line; sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
          reason = ""; output = ""; in_output = 0; in_reason = 0
        } else if (line == "Output:") {
          in_output = 1; getline line < logfile  # the line of dashes
        } else if (line == "<end of output>") {
          in_output = 0
          if (name in want) {
            print "  " name ": " (reason != "" ? reason : (output != "" ? output : "(no reason given)"))
            delete want[name]
          }
        } else if (in_output) {
          if (line ~ /: Skipped$/) { in_reason = 1; continue }
          if (line ~ /^\[  SKIPPED \]/) in_reason = 0
          if (in_reason && line != "") reason = reason (reason != "" ? " " : "") line
          if (line !~ /^(\[|Running main|Note: Google Test)/ && line != "")
            output = output (output != "" ? " " : "") line
        }
      }
      for (name in want) print "  " name ": (not in " logfile ")"
    }'
fi
exit "$status"
