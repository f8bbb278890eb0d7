#!/usr/bin/env bash
# Runs each libFuzzer target of a ZASK_FUZZ build for a while, then prints the figures of
# libFuzzer's final statistics for each.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]      (targets: keys message number prompt read)
#
# Each run starts from the seeds in fuzz/corpus/<target> and keeps what it finds in
# BUILD_DIR/corpus/<target>; a failing input lands in BUILD_DIR/artifacts.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
((${#targets[@]})) || targets=(keys message number prompt read)

mkdir -p "$build/logs" "$build/artifacts"
status=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    echo "== $t: $seconds s"
    if ! "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        "$build/corpus/$t" "$here/corpus/$t" >"$build/logs/$t.log" 2>&1; then
        status=1
        echo "$t FAILED:"
        tail -n 40 "$build/logs/$t.log"
    fi
done

printf '%-8s %12s %10s %8s\n' target runs exec/s corpus
for t in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/logs/$t.log")
    units=$(find "$build/corpus/$t" -type f | wc -l)
    printf '%-8s %12s %10s %8s\n' "$t" "${runs:-?}" "${speed:-?}" "$units"
done
exit $status
