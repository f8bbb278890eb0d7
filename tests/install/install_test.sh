#!/usr/bin/env bash
# Installs the build into a scratch root, as a packager would (DESTDIR, the configured
# prefix), and checks what a user gets: exactly the programs, their manual pages, the README,
# the examples and the licence; programs that answer --version and refuse to run without a
# terminal, touching nothing; manual pages that man reads without a single warning and whose
# examples are where they say.
#
# usage: install_test.sh BUILD_DIR PREFIX MAN VERSION
set -uo pipefail

build=$1 prefix=$2 man=$3 version=$4
programs=(zaskcfg zaskline zasktag)
examples=(tag.lin timed.msg zaskline.add zaskline.lin zasktag.ini golded.sh golded.cmd msged.sh msged.cmd)
pictures=(zaskcfg.svg zaskline-confirm.svg zasktag-list.svg zasktag-menu.svg zasktag-random.svg)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

if ! DESTDIR=$root cmake --install "$build" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
    exit 1
fi

expected=$(
    for p in "${programs[@]}"; do echo ".$prefix/bin/$p"; done
    for p in "${programs[@]}"; do echo ".$prefix/share/man/man1/$p.1.gz"; done
    echo ".$prefix/share/doc/zask/LICENSE"
    echo ".$prefix/share/doc/zask/README.md"
    for e in "${examples[@]}"; do echo ".$prefix/share/doc/zask/examples/$e"; done
    for p in "${pictures[@]}"; do echo ".$prefix/share/doc/zask/docs/screens/$p"; done
)
installed=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
[[ $installed == "$(LC_ALL=C sort <<<"$expected")" ]] ||
    fail "installed files differ from the expected ones:$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$installed"))"

# Every picture and example the installed README links to is there beside it.
docs=$root$prefix/share/doc/zask
for link in $(grep -o '](\(docs/screens\|examples\)/[^)]*)' "$docs/README.md" | sed 's/^](//; s/)$//' | sort -u); do
    [[ -f $docs/$link ]] || fail "the installed README links to $link, which is not installed beside it"
done

sections=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES KEYS ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO")
for program in "${programs[@]}"; do
    binary=$root$prefix/bin/$program
    page=$root$prefix/share/man/man1/$program.1.gz

    if [[ ! -f $binary || ! -x $binary ]]; then
        fail "$binary is missing or not executable"
    else
        out=$("$binary" --version </dev/null 2>&1)
        status=$?
        [[ $status -eq 0 && $(head -n 1 <<<"$out") == "$program (zask) $version" ]] ||
            fail "$program --version exited $status and said: $out"
        # Without a terminal: exit status 1, one line on stderr, no file made.
        work=$scratch/run-$program
        mkdir "$work"
        (cd "$work" && "$binary" </dev/null >"$scratch/$program.out" 2>"$scratch/$program.err")
        status=$?
        [[ $status -eq 1 ]] || fail "$program without a terminal exited $status, not 1"
        [[ $(cat "$scratch/$program.err") == "$program: standard input and output must be a terminal" ]] ||
            fail "$program without a terminal said: $(cat "$scratch/$program.err")"
        [[ -z $(ls -A "$work") ]] || fail "$program without a terminal made files: $(ls -A "$work")"
    fi

    if [[ ! -f $page ]]; then
        fail "$page is missing"
        continue
    fi
    gzip -t "$page" || fail "$page is no gzip file"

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
            grep -q "^zask $version " "$out" || fail "$program.1 does not end with the version zask $version"
            for option in --help -h --version -V; do
                grep -q -- "$option" "$out" || fail "$program.1 does not name $option"
            done
            # The examples that the page uses are where it says they are.
            named=$(grep -o "$prefix/share/doc/zask/examples/[A-Za-z0-9_.\$]*" "$out" | sort -u)
            [[ -n $named ]] || fail "$program.1 names no example file under $prefix/share/doc/zask/examples"
            for sample in $named; do
                [[ -f $root$sample ]] || fail "$program.1 names $sample, which is not installed"
            done
        fi
    done
done

if ((failures > 0)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "installed ${programs[*]} with their pages, the README and its pictures, the examples and the licence"
