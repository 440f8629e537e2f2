#!/usr/bin/env bash
# The cost of --any-layout in whole runs: the same folders run with the
# default reading and with --any-layout (which also writes the tables of
# what else a page holds), on one thread and on the default number, each
# run several times and the fastest kept.
#
#   bench/any_layout_run.sh
#
# Two folders: N invented pages of gen_corpus (the 2010-2014 layout), and
# the real pages of ../shared/pages (every layout) copied round to M
# pages, when that folder is there.  Prints one line per folder and
# setting: the seconds of each reading and the ratio.
#
# Settings (environment): BENCH_DIR (default /tmp/patdb-any-bench), N
# (default 5000), M (default 3000), RUNS (default 5), BUILD_DIR (default
# build-release).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
bench_dir=${BENCH_DIR:-/tmp/patdb-any-bench}
n=${N:-5000}
m=${M:-3000}
runs=${RUNS:-5}
build_dir=${BUILD_DIR:-build-release}

case "$(realpath -m "$bench_dir")/" in
  "$repo"/*) echo "BENCH_DIR must lie outside the repository" >&2; exit 1 ;;
esac

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPATDB_TESTS=OFF -DPATDB_BENCH=ON >/dev/null
cmake --build "$build_dir" --target patdb gen_corpus -j"$(nproc)" >/dev/null
patdb=$repo/$build_dir/patdb
gen=$repo/$build_dir/bench/gen_corpus

rm -rf "$bench_dir"
mkdir -p "$bench_dir"
trap 'rm -rf "$bench_dir"' EXIT
"$gen" "$bench_dir/invented" "$n" 1 >/dev/null
folders=(invented)
if [[ -d ../shared/pages ]]; then
  mkdir -p "$bench_dir/real"
  real=(../shared/pages/*.htm)
  for ((k = 1; k <= m; k++)); do
    cp "${real[$(((k - 1) % ${#real[@]}))]}" "$bench_dir/real/r$k.htm"
  done
  folders+=(real)
fi

clear_outputs() {
  find "$1" -maxdepth 1 -type f ! -name 'r*.htm' -delete
  rm -rf "$1/.patdb-staging"
}
# fastest FOLDER ARGS...: the fastest of the runs, in seconds.
fastest() {
  local dir=$1 best="" start took
  shift
  for ((r = 1; r <= runs; r++)); do
    clear_outputs "$dir"
    start=$(date +%s%N)
    "$patdb" -q "$@" -C "$dir" >/dev/null
    took=$((($(date +%s%N) - start) / 1000000))
    if [[ -z $best ]] || ((took < best)); then best=$took; fi
  done
  clear_outputs "$dir"
  awk -v ms="$best" 'BEGIN { printf "%.3f", ms / 1000 }'
}

printf '%-9s %-6s %10s %12s %7s\n' folder jobs default any-layout ratio
for folder in "${folders[@]}"; do
  for jobs in 1 "$(nproc)"; do
    # Side by side, so that the machine's drift meets both alike.
    d=$(fastest "$bench_dir/$folder" -j "$jobs")
    a=$(fastest "$bench_dir/$folder" -j "$jobs" --any-layout)
    printf '%-9s %-6s %10s %12s %7s\n' "$folder" "$jobs" "$d" "$a" \
      "$(awk -v d="$d" -v a="$a" 'BEGIN { printf "%.2f", a / d }')"
  done
done
