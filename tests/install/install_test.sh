#!/usr/bin/env bash
# Installs the build into a scratch root, as a packager would (DESTDIR and a prefix), and
# checks what a user gets: the programs, which refuse to run without a terminal and touch
# nothing, and manual pages that man reads without a single warning.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR MAN PROGRAM...
set -uo pipefail

build=$1 source=$2 man=$3
shift 3
programs=("$@")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
prefix=/opt/zask

if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
    exit 1
fi
# Nothing may land outside the prefix.
outside=$(cd "$root" && find . -type f ! -path ".$prefix/*")
[[ -z $outside ]] || fail "installed outside $prefix: $outside"

if [[ -z $man ]]; then
    fail "man not found (install man-db)"
    exit 1
fi

sections=(NAME SYNOPSIS DESCRIPTION FILES KEYS "EXIT STATUS" EXAMPLES "SEE ALSO")
for program in "${programs[@]}"; do
    binary=$root$prefix/bin/$program
    page=$root$prefix/share/man/man1/$program.1

    if [[ ! -f $binary || ! -x $binary ]]; then
        fail "$binary is missing or not executable"
    else
        # Without a terminal: exit status 1, one line on stderr, no file made.
        work=$scratch/run-$program
        mkdir "$work"
        (cd "$work" && "$binary" </dev/null >"$scratch/$program.out" 2>"$scratch/$program.err")
        status=$?
        [[ $status -eq 1 ]] || fail "$program without a terminal exited $status, not 1"
        grep -q "$program: .*terminal" "$scratch/$program.err" ||
            fail "$program without a terminal said: $(cat "$scratch/$program.err")"
        [[ -z $(ls -A "$work") ]] || fail "$program without a terminal made files: $(ls -A "$work")"
    fi

    if [[ ! -f $page ]]; then
        fail "$page is missing"
        continue
    fi
    cmp -s "$page" "$source/man/$program.1" || fail "$page differs from man/$program.1"

    # Both the UTF-8 and the plain ASCII rendering, with every groff warning on.
    for locale in C.UTF-8 C; do
        out=$scratch/$program.$locale.txt
        err=$scratch/$program.$locale.err
        if ! LC_ALL=$locale MANWIDTH=80 "$man" --warnings=w -l "$page" >"$out" 2>"$err"; then
            fail "man -l $program.1 failed ($locale)"
        fi
        [[ ! -s $err ]] || fail "man -l $program.1 ($locale) warned: $(cat "$err")"
        grep -q "^ *$program - " "$out" || fail "$program.1 ($locale) has no NAME line for $program"
        for section in "${sections[@]}"; do
            grep -q "^$section\$" "$out" || fail "$program.1 ($locale) has no $section section"
        done
        if [[ $locale == C ]]; then
            long=$(awk 'length > 80' "$out")
            [[ -z $long ]] || fail "$program.1 has lines wider than 80 columns: $long"
        fi
    done

    # The sample files that the EXAMPLES use are in the source tree.
    for sample in $(grep -o 'examples/[A-Za-z0-9_.$]*' "$page" | sort -u); do
        [[ -f $source/$sample ]] || fail "$program.1 names $sample, which is not in the source tree"
    done
done

if ((failures > 0)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "installed ${programs[*]} with their pages; man read them without warnings"
