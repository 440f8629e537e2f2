#!/usr/bin/env bash
# Whole runs at the scale of a year of grants and beyond: 100,000, 400,000
# and 1,000,000 generated pages, each timed against the floor (reading every
# page once and writing one file) with its peak memory.
#
#   bench/scale_bench.sh
#
# The pages are written without their claims and description
# (gen_corpus --short): they give the same tables as the whole pages with a
# tenth of the bytes, so that a million of them fit on a disk (about 12 GB
# of pages, as much for the r<k>.txt copies, and some 12 GB of tables).
# One size at a time is generated, timed and deleted.  Prints one line per
# size; the figures of the current tree are kept in bench/RESULTS.md.
#
# Settings (environment):
#   BENCH_DIR   scratch folder outside the repository (default /tmp/patdb-scale)
#   SIZES       page counts (default "100000 400000 1000000")
#   SEED        corpus seed (default 1)
#   BUILD_DIR   build folder, relative to the repository (default build-release)
#   PATDB       the patdb binary to time (default: the one built here), for
#               comparing with another build
#   JOBS        patdb's -j (default: its own default)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
bench_dir=${BENCH_DIR:-/tmp/patdb-scale}
sizes=${SIZES:-"100000 400000 1000000"}
seed=${SEED:-1}
build_dir=${BUILD_DIR:-build-release}

say() { printf '[scale_bench] %s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }
case "$(realpath -m "$bench_dir")/" in
  "$repo"/*) die "BENCH_DIR must lie outside the repository ($bench_dir)" ;;
esac
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (apt-get install time)"

say "building patdb and gen_corpus in $build_dir (Release)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPATDB_TESTS=OFF -DPATDB_BENCH=ON >/dev/null
cmake --build "$build_dir" --target patdb gen_corpus -j"$(nproc)" >/dev/null
patdb=${PATDB:-$repo/$build_dir/patdb}
gen=$repo/$build_dir/bench/gen_corpus
jobs=()
[[ -n ${JOBS:-} ]] && jobs=(-j "$JOBS")

mkdir -p "$bench_dir"
pages=$bench_dir/pages
trap 'rm -rf "$pages" "$bench_dir/all.txt"' EXIT

printf '| pages | page bytes | floor (cat) | patdb | patdb / floor | peak memory | ti records |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|\n'
for n in $sizes; do
  # Pages, copies and tables take about 36 KB a page; the floor's all.txt
  # is deleted before the run.
  need_kb=$((n * 40))
  free_kb=$(df -Pk "$bench_dir" | awk 'NR == 2 { print $4 }')
  ((free_kb > need_kb)) || die "$n pages need about $((need_kb / 1024)) MB, $((free_kb / 1024)) MB free"
  rm -rf "$pages"
  bytes=$("$gen" --short "$pages" "$n" "$seed")
  sync
  # The floor: every page read once (the page cache warm from the
  # generator, as for the run), one file written.
  start=$(date +%s%N)
  (cd "$pages" && find . -maxdepth 1 -name 'r*.htm' -print0 | xargs -0 cat >"$bench_dir/all.txt")
  floor=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  rm -f "$bench_dir/all.txt"
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$bench_dir/peak" "$patdb" -q -C "$pages" "${jobs[@]}" >/dev/null 2>"$bench_dir/err" ||
    die "patdb failed on $n pages: $(tail -n 3 "$bench_dir/err")"
  took=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  peak_mb=$(awk '{ printf "%.0f", $1 / 1024 }' "$bench_dir/peak")
  records=$(od -An -t u4 -j 4 -N 4 "$pages/ti.dbf" | tr -d ' ')
  ratio=$(awk -v a="$took" -v b="$floor" 'BEGIN { printf "%.1f", a / b }')
  printf '| %s | %s | %s s | %s s | %s | %s MB | %s |\n' "$n" "$bytes" "$floor" "$took" "$ratio" \
    "$peak_mb" "$records"
  rm -rf "$pages"
done
