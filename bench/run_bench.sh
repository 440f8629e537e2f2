#!/usr/bin/env bash
# Whole-run timing of patdb against a floor: reading every page once and
# writing one file (cat).  One command does everything:
#
#   bench/run_bench.sh
#
# It builds the release binaries (patdb and gen_corpus), generates corpora of
# 1,000, 10,000 and 20,000 invented pages in a scratch folder, times for each
# size the floor `cat r*.htm > all.txt` and the whole patdb run with GNU
# time (wall clock and peak resident memory; each run twice, the faster one
# kept, so the page cache is warm), and writes bench/RESULTS.md with the
# table and the speed goals.  patdb runs twice over each corpus, side by side:
# with -j 1 (one thread) and with its default number of threads (the cores
# it may use).  Each round of runs goes through all sizes, so that they are
# timed side by side too.  The corpora and outputs are deleted afterwards.
#
# Settings (environment):
#   BENCH_DIR   scratch folder for the corpora, outside the repository
#               (default /tmp/patdb-bench)
#   SIZES       page counts to run (default "1000 10000 20000")
#   SEED        corpus seed (default 1)
#   RUNS        timed runs per command and size, the fastest kept (default 5;
#               this machine's speed drifts by half from minute to minute,
#               and with fewer runs the fastest of them drifts with it)
#   BUILD_DIR   build folder, relative to the repository (default build-release)
#   RESULTS     the results file (default bench/RESULTS.md)
#   TIMEOUT     longest allowed patdb run in seconds (default 3600)
#   KEEP=1      keep the corpora and all outputs
#   BASELINE    another patdb binary (e.g. of the commit before a change),
#               timed side by side with -j 1 and the default, with a table
#               of its own
#
# Disk: a corpus of N pages needs about N x 80 KB for the pages, as much
# again for the r<k>.txt copies, as much again for the floor's all.txt, and
# a little for the tables.  Every corpus is made first and kept until the
# end; the outputs of one run at a time are (all of them with KEEP=1):
# about 6 GB for the default sizes.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

bench_dir=${BENCH_DIR:-/tmp/patdb-bench}
sizes=${SIZES:-"1000 10000 20000"}
seed=${SEED:-1}
runs=${RUNS:-5}
build_dir=${BUILD_DIR:-build-release}
results=${RESULTS:-bench/RESULTS.md}
timeout_s=${TIMEOUT:-3600}
keep=${KEEP:-0}
baseline=${BASELINE:-}

say() { printf '[run_bench] %s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

case "$(realpath -m "$bench_dir")/" in
  "$repo"/*) die "BENCH_DIR must lie outside the repository ($bench_dir)" ;;
esac

# --- Tools -----------------------------------------------------------------

if [[ ! -x /usr/bin/time ]]; then
  say "installing GNU time"
  apt-get install -y time >/dev/null || { apt-get update >/dev/null && apt-get install -y time >/dev/null; } ||
    die "/usr/bin/time is missing (apt-get install time)"
fi
if ! dpkg -s libbenchmark-dev >/dev/null 2>&1 && [[ ! -f /usr/include/benchmark/benchmark.h ]]; then
  # The bench folder's micro-benchmarks need Google Benchmark to configure.
  say "installing Google Benchmark"
  apt-get install -y libbenchmark-dev >/dev/null ||
    { apt-get update >/dev/null && apt-get install -y libbenchmark-dev >/dev/null; } ||
    die "Google Benchmark is missing (apt-get install libbenchmark-dev)"
fi

# --- Build -----------------------------------------------------------------

say "building patdb and gen_corpus in $build_dir (Release)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPATDB_TESTS=OFF -DPATDB_BENCH=ON >/dev/null
cmake --build "$build_dir" --target patdb gen_corpus -j"$(nproc)" >/dev/null
patdb=$repo/$build_dir/patdb
gen=$repo/$build_dir/bench/gen_corpus
[[ -x $patdb && -x $gen ]] || die "build did not produce $patdb and $gen"
[[ -z $baseline || -x $baseline ]] || die "BASELINE $baseline is no program"

# --- Disk ------------------------------------------------------------------

mkdir -p "$bench_dir"
bench_dir=$(cd "$bench_dir" && pwd)
load_before=$(uptime | sed 's/.*load average: //')
# Every size's pages at once, and the copies, all.txt and tables of one
# run (of each size with KEEP=1), with some slack.
need_kb=100000
largest_kb=0
for n in $sizes; do
  kb=$((n * 80 * 2 + n * 20))  # copies, all.txt, tables
  need_kb=$((need_kb + n * 80))
  if [[ $keep == 1 ]]; then need_kb=$((need_kb + kb)); elif ((kb > largest_kb)); then largest_kb=$kb; fi
done
need_kb=$((need_kb + largest_kb))
free_kb=$(df -Pk "$bench_dir" | awk 'NR == 2 { print $4 }')
say "scratch folder $bench_dir: needs about $((need_kb / 1024)) MB, $((free_kb / 1024)) MB free"
((free_kb > need_kb)) || die "not enough free disk space in $bench_dir (set BENCH_DIR elsewhere)"

cleanup() {
  if [[ $keep != 1 ]]; then
    for n in $sizes; do rm -rf "$bench_dir/pages-$n"; done
    rm -f "$bench_dir"/*.time "$bench_dir"/*.out "$bench_dir"/*.err
    rmdir "$bench_dir" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# --- Measuring -------------------------------------------------------------

# GNU time reports the wall clock in hundredths of a second, too coarse for
# the floor of the small corpora; so each timed command is also clocked in
# nanoseconds around the call, and that figure is the one kept (the report
# of GNU time stays beside it in its .time file).  The peak memory comes from
# GNU time.
now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }
rss_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# The record count of a dBase table (bytes 4 to 7 of its header).
dbf_records() {
  [[ -f $1 ]] || { echo "-"; return; }
  od -An -t u4 -j 4 -N 4 "$1" | tr -d ' '
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 > b + 0) ? a : b }'; }

# The two runs side by side: one thread (-j 1, the run as it always was)
# and the default (the cores this process may use).
cores=$(nproc)
declare -A bytes cat_s patdb_s patdb_rss patdb_rc ti_count every_s
# A run's outputs: everything in the folder but the pages.
clear_outputs() {
  find "$1" -maxdepth 1 -type f ! -name 'r*.htm' -delete
  rm -rf "$1/.patdb-staging"
}
time_patdb() {  # time_patdb KEY SIZE RUN ARGS...: one timed run into the tables above
  local key=$1 n=$2 r=$3 program=$patdb
  shift 3
  if [[ $key == base-* ]]; then program=$baseline; fi
  local rc=0 start took
  # Each run starts, as the floor does, from the pages alone: the floor's
  # all.txt is removed after each of its runs, and so are patdb's outputs
  # (untimed), except for the run of key "again", which runs over the
  # previous run's files and so replaces them.
  [[ $key == again ]] || clear_outputs "$dir"
  say "size $n, run $r: patdb $* ($key)"
  start=$(now_ns)
  timeout "$timeout_s" /usr/bin/time -v -o "$bench_dir/patdb-$key-$n-$r.time" "$program" "$@" -C "$dir" \
    >"$bench_dir/patdb-$key-$n.out" 2>"$bench_dir/patdb-$key-$n.err" || rc=$?
  took=$(seconds_since "$start")
  say "size $n, run $r: patdb $* ($key) took $took s"
  every_s[$key,$n]+="$took "
  patdb_rc[$key,$n]=$rc
  if ((rc != 124)) && grep -q 'Maximum resident' "$bench_dir/patdb-$key-$n-$r.time" 2>/dev/null; then
    patdb_s[$key,$n]=$(min "$took" "${patdb_s[$key,$n]:-}")
    patdb_rss[$key,$n]=$(max "$(rss_kb "$bench_dir/patdb-$key-$n-$r.time")" "${patdb_rss[$key,$n]:-}")
  fi
  ((rc == 0)) || say "patdb exited with status $rc (see $bench_dir/patdb-$key-$n.err)"
}

# Every corpus is made first, and each round of runs then goes through the
# sizes in turn: this machine's speed drifts from one quarter of an hour to
# the next, and the ratio of two sizes means something only when they are
# timed under the same conditions, minutes apart rather than a whole size's
# runs apart.
declare -A floor_of
for n in $sizes; do
  dir=$bench_dir/pages-$n
  rm -rf "$dir"
  say "generating $n pages into $dir"
  bytes[$n]=$("$gen" "$dir" "$n" "$seed")
  # The floor reads every page and writes one file.  A glob of 20,000 names
  # (about 240 KB) fits the argument limit; past half of it, xargs splits.
  names_bytes=$(($(cd "$dir" && printf '%s\n' r*.htm | wc -c) + n * 8))
  if ((names_bytes < $(getconf ARG_MAX) / 2)); then
    floor_of[$n]='cat r*.htm > all.txt'
  else
    floor_of[$n]="find . -maxdepth 1 -name 'r*.htm' -print0 | xargs -0 cat > all.txt"
  fi
done

for ((r = 1; r <= runs; r++)); do
  for n in $sizes; do
    dir=$bench_dir/pages-$n
    floor=${floor_of[$n]}
    say "size $n, run $r: floor ($floor)"
    start=$(now_ns)
    (cd "$dir" && /usr/bin/time -v -o "$bench_dir/cat-$n-$r.time" bash -c "$floor")
    took=$(seconds_since "$start")
    rm -f "$dir/all.txt"
    cat_s[$n]=$(min "$took" "${cat_s[$n]:-}")
    every_s[cat,$n]+="$took "

    time_patdb one "$n" "$r" -j 1
    time_patdb all "$n" "$r"
    time_patdb again "$n" "$r"
    ti_count[$n]=$(dbf_records "$dir/ti.dbf")
    if [[ -n $baseline ]]; then
      time_patdb base-one "$n" "$r" -j 1
      time_patdb base-all "$n" "$r"
    fi
    # One size's outputs go before the next size runs (untimed), so that
    # the disk holds no more than one run's files at a time.
    if [[ $keep != 1 || $r -lt $runs ]]; then clear_outputs "$dir"; fi
  done
done

for n in $sizes; do
  if ! cmp -s "$bench_dir/patdb-one-$n.out" "$bench_dir/patdb-all-$n.out" ||
    ! cmp -s "$bench_dir/patdb-one-$n.err" "$bench_dir/patdb-all-$n.err"; then
    say "warning: -j 1 and the default run differ in their output at $n pages"
  fi
  if [[ $keep != 1 ]]; then rm -rf "$bench_dir/pages-$n"; fi
done

# --- Report ----------------------------------------------------------------

fmt() { awk -v x="$1" -v f="$2" 'BEGIN { if (x == "") print "-"; else printf f, x }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print ""; else printf "%.4f", a / b }'; }

goal() {  # goal TEXT VALUE LIMIT: a line of the goals list
  local text=$1 value=$2 limit=$3
  if [[ -z $value ]]; then
    printf -- '- %s: not measured\n' "$text"
  else
    awk -v t="$text" -v v="$value" -v l="$limit" \
      'BEGIN { printf "- %s: %.2f (limit %s) **%s**\n", t, v, l, (v + 0 <= l + 0) ? "met" : "NOT met" }'
  fi
}

cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
mem=$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n $(git -C "$repo" status --porcelain 2>/dev/null) ]]; then commit="$commit (with uncommitted changes)"; fi
compiler=$(c++ --version 2>/dev/null | head -1)

{
  echo "# Whole-run timing"
  echo
  echo "Written by \`bench/run_bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); reproduce with:"
  echo
  # The folder matters (a disk or memory), so it is named when it was set.
  echo "    ${BENCH_DIR:+BENCH_DIR=$BENCH_DIR }${baseline:+BASELINE=$baseline }SIZES=\"$sizes\" SEED=$seed RUNS=$runs bench/run_bench.sh"
  echo
  echo "Machine: $cores cores usable by the run ($cpu), $mem memory; $compiler; commit $commit."
  echo "Load before the runs (uptime): $load_before; after: $(uptime | sed 's/.*load average: //')."
  echo
  echo "Corpus: invented pages from \`gen_corpus DIR N $seed\` (40 to 120 KB each)."
  echo "Floor: \`cat\` of all pages into one file. Each command runs under GNU time (\`/usr/bin/time -v\`);"
  echo "wall times are clocked in nanoseconds around it, the faster of $runs runs (warm page cache);"
  echo "peak RSS is GNU time's \"Maximum resident set size\", the largest of the runs."
  echo "\"-j 1\" runs on one thread; \"default\" on the $cores cores the run may use; ratios are in cat floors,"
  echo "the speed-up is -j 1 over the default.  Each run starts from the pages alone, as the floor does"
  echo "(the previous run's outputs are removed before it, untimed), except \"again\": the default run"
  echo "over the previous run's files, which it replaces."
  echo
  echo "| pages | total MB | cat floor wall s | -j 1 wall s | ratio | default wall s | ratio | speed-up | default pages/s | again wall s | ratio | -j 1 peak RSS MB | default peak RSS MB | exit | ti records |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for n in $sizes; do
    mb=$(awk -v b="${bytes[$n]:-0}" 'BEGIN { printf "%.1f", b / 1e6 }')
    one=${patdb_s[one,$n]:-}
    all=${patdb_s[all,$n]:-}
    pages_s=""
    if [[ -n $all ]] && awk -v p="$all" 'BEGIN { exit !(p + 0 > 0) }'; then
      pages_s=$(awk -v n="$n" -v p="$all" 'BEGIN { printf "%.0f", n / p }')
    fi
    rss() { awk -v k="${patdb_rss[$1,$n]:-}" 'BEGIN { if (k != "") printf "%.1f", k / 1024 }'; }
    echo "| $n | $mb | $(fmt "${cat_s[$n]:-}" %.3f) | $(fmt "$one" %.2f) | $(fmt "$(ratio "$one" "${cat_s[$n]:-}")" %.1f) |" \
      "$(fmt "$all" %.2f) | $(fmt "$(ratio "$all" "${cat_s[$n]:-}")" %.1f) | $(fmt "$(ratio "$one" "$all")" %.2f) |" \
      "$(fmt "$pages_s" %s) | $(fmt "${patdb_s[again,$n]:-}" %.2f) | $(fmt "$(ratio "${patdb_s[again,$n]:-}" "${cat_s[$n]:-}")" %.1f) |" \
      "$(fmt "$(rss one)" %s) | $(fmt "$(rss all)" %s) |" \
      "${patdb_rc[one,$n]:-}/${patdb_rc[all,$n]:-}/${patdb_rc[again,$n]:-} | ${ti_count[$n]:-} |"
  done
  echo
  echo "Goals:"
  echo
  goal "default run over 10,000 pages, in cat floors" "$(ratio "${patdb_s[all,10000]:-}" "${cat_s[10000]:-}")" 2
  goal "default run over 20,000 pages, in 10,000-page runs" "$(ratio "${patdb_s[all,20000]:-}" "${patdb_s[all,10000]:-}")" 2.2
  goal "the same over the previous run's files (\"again\"), 10,000 pages, in cat floors" "$(ratio "${patdb_s[again,10000]:-}" "${cat_s[10000]:-}")" 2
  goal "peak RSS at 20,000 pages, either run, MB" \
    "$(awk -v a="${patdb_rss[one,20000]:-}" -v b="${patdb_rss[all,20000]:-}" 'BEGIN { k = a + 0 > b + 0 ? a : b; if (k != "") printf "%.1f", k / 1024 }')" 150
  if [[ -n $baseline ]]; then
    echo
    echo "Beside it, the baseline \`$baseline\`, timed in the same rounds (wall s, the fastest; ratios in cat floors):"
    echo
    echo "| pages | baseline -j 1 | ratio | this -j 1 | baseline default | ratio | this default | baseline peak RSS MB (-j 1/default) |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
    for n in $sizes; do
      bone=${patdb_s[base-one,$n]:-}
      ball=${patdb_s[base-all,$n]:-}
      echo "| $n | $(fmt "$bone" %.2f) | $(fmt "$(ratio "$bone" "${cat_s[$n]:-}")" %.1f) | $(fmt "${patdb_s[one,$n]:-}" %.2f) |" \
        "$(fmt "$ball" %.2f) | $(fmt "$(ratio "$ball" "${cat_s[$n]:-}")" %.1f) | $(fmt "${patdb_s[all,$n]:-}" %.2f) |" \
        "$(awk -v a="${patdb_rss[base-one,$n]:-}" -v b="${patdb_rss[base-all,$n]:-}" 'BEGIN { printf "%.1f/%.1f", a / 1024, b / 1024 }') |"
    done
  fi
  echo
  echo "Every run, wall s, in the order they ran (the table above keeps the fastest):"
  echo
  echo "| pages | cat floor | -j 1 | default | again |"
  echo "|---:|---|---|---|---|"
  for n in $sizes; do
    echo "| $n | ${every_s[cat,$n]:-} | ${every_s[one,$n]:-} | ${every_s[all,$n]:-} | ${every_s[again,$n]:-} |"
  done
} >"$results"

say "wrote $results"
cat "$results"
