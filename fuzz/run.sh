#!/usr/bin/env bash
# Runs each libFuzzer target of a ZASK_FUZZ build for a while, then prints the figures of
# libFuzzer's final statistics for each. FUZZ_JOBS targets run side by side (as many as
# there are processors): each one runs on a processor of its own for the whole time.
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

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
((jobs >= 1)) || jobs=1

mkdir -p "$build/logs" "$build/artifacts"
fuzz() {
    local t=$1
    "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        "$build/corpus/$t" "$here/corpus/$t" >"$build/logs/$t.log" 2>&1
    echo $? >"$build/logs/$t.status"
}
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    rm -f "$build/logs/$t.status"
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    echo "== $t: $seconds s"
    fuzz "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
    if [ "$(cat "$build/logs/$t.status" 2>/dev/null)" != 0 ]; then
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
