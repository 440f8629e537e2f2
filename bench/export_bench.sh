#!/usr/bin/env bash
# Timing of `patdb export` against the run that made the tables:
#
#   bench/export_bench.sh
#
# Builds the release binaries, generates a corpus of invented pages
# (gen_corpus), runs patdb over it, then `patdb export sqlite` and `patdb
# export csv` over the tables it left, each under GNU time (wall clock in
# nanoseconds around the call and peak resident memory; each command run
# RUNS times, the fastest kept, so the page cache is warm), and writes
# bench/EXPORT_RESULTS.md.  The goal: each export takes less than the run.
#
# Settings (environment):
#   BENCH_DIR   scratch folder outside the repository (default /tmp/patdb-export-bench)
#   PAGES       pages in the corpus (default 10000)
#   SEED        corpus seed (default 1)
#   RUNS        timed runs of each command, the fastest kept (default 3)
#   BUILD_DIR   build folder, relative to the repository (default build-release)
#   RESULTS     the results file (default bench/EXPORT_RESULTS.md)
#   KEEP=1      keep the corpus and the outputs
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

: "${BENCH_DIR:=/tmp/patdb-export-bench}" "${PAGES:=10000}" "${SEED:=1}" "${RUNS:=3}"
: "${BUILD_DIR:=build-release}" "${RESULTS:=bench/EXPORT_RESULTS.md}" "${KEEP:=0}"
bench_dir=$BENCH_DIR pages=$PAGES seed=$SEED runs=$RUNS
build_dir=$BUILD_DIR results=$RESULTS keep=$KEEP

say() { printf '[export_bench] %s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

case "$(realpath -m "$bench_dir")/" in
  "$repo"/*) die "BENCH_DIR must lie outside the repository ($bench_dir)" ;;
esac
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (apt-get install time)"

say "building patdb and gen_corpus in $build_dir (Release)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPATDB_TESTS=OFF -DPATDB_BENCH=ON >/dev/null
cmake --build "$build_dir" --target patdb gen_corpus -j4 >/dev/null
patdb=$repo/$build_dir/patdb
gen=$repo/$build_dir/bench/gen_corpus

dir=$bench_dir/pages-$pages
cleanup() { if [[ $keep != 1 ]]; then rm -rf "$bench_dir"; fi; }
trap cleanup EXIT
rm -rf "$dir"
mkdir -p "$dir"
say "generating $pages pages into $dir"
bytes=$("$gen" "$dir" "$pages" "$seed")

now_ns() { date +%s%N; }
declare -A best rss
# time_it NAME PREPARE COMMAND...: the fastest of $runs runs of COMMAND, each
# after the shell text PREPARE (which clears the command's output), and the
# peak memory of the last.
time_it() {
  local name=$1 prepare=$2
  shift 2
  for ((r = 1; r <= runs; r++)); do
    eval "$prepare"
    local start took
    start=$(now_ns)
    /usr/bin/time -v -o "$bench_dir/$name.time" "$@" >/dev/null 2>"$bench_dir/$name.err" ||
      die "$name failed: $(cat "$bench_dir/$name.err")"
    took=$(awk -v a="$start" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    best[$name]=$(awk -v a="$took" -v b="${best[$name]:-}" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }')
    rss[$name]=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$bench_dir/$name.time")
  done
}

say "timing the run"
time_it run ":" "$patdb" -C "$dir"
say "timing export sqlite"
time_it sqlite 'rm -f "$dir/patents.sqlite"' "$patdb" export sqlite patents.sqlite -C "$dir"
say "timing export csv"
time_it csv 'rm -rf "$dir/csv"' "$patdb" export csv csv -C "$dir"

records=$(grep -o '(ti .* records)' "$bench_dir/csv.err" || true)
db_mb=$(awk -v b="$(stat -c %s "$dir/patents.sqlite")" 'BEGIN { printf "%.1f", b / 1e6 }')
csv_mb=$(du -sb "$dir/csv" | awk '{ printf "%.1f", $1 / 1e6 }')
tables_mb=$(cat "$dir"/{ti,inv,ass,usclass,patref,litref,words}.dbf "$dir"/{ti,litref}.dbt | wc -c |
  awk '{ printf "%.1f", $1 / 1e6 }')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 < b + 0) ? "met" : "NOT met" }'; }
cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n $(git -C "$repo" status --porcelain -- . ":!$results" 2>/dev/null) ]]; then commit="$commit (with uncommitted changes)"; fi

{
  echo "# Export timing"
  echo
  echo "Written by \`bench/export_bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); reproduce with:"
  echo
  echo "    BENCH_DIR=$bench_dir PAGES=$pages SEED=$seed bench/export_bench.sh"
  echo
  echo "Machine: $(nproc) cores ($cpu), shared with other work while it ran; commit $commit."
  echo "Corpus: $pages invented pages from \`gen_corpus DIR $pages $seed\`," \
    "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB;" \
    "the run's tables (the seven exported, with memo files): $tables_mb MB; $records."
  echo "Wall times are the fastest of $runs runs (warm page cache); peak RSS from GNU time."
  echo
  echo "| command | wall s | of the run | peak RSS MB | output MB |"
  echo "|---|---:|---:|---:|---:|"
  echo "| \`patdb\` (the run that made the tables) | ${best[run]} | 1.00 | ${rss[run]} | |"
  echo "| \`patdb export sqlite patents.sqlite\` | ${best[sqlite]} | $(ratio "${best[sqlite]}" "${best[run]}") | ${rss[sqlite]} | $db_mb |"
  echo "| \`patdb export csv csv\` | ${best[csv]} | $(ratio "${best[csv]}" "${best[run]}") | ${rss[csv]} | $csv_mb |"
  echo
  echo "Goal: each export takes less than the run."
  echo
  echo "- SQLite: $(ratio "${best[sqlite]}" "${best[run]}") of the run, **$(verdict "${best[sqlite]}" "${best[run]}")**"
  echo "- CSV: $(ratio "${best[csv]}" "${best[run]}") of the run, **$(verdict "${best[csv]}" "${best[run]}")**"
} >"$results"

say "wrote $results"
cat "$results"
