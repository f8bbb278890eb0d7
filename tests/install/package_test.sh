#!/usr/bin/env bash
# Checks a Debian package of zask as a user would get it: the files it holds, one version in
# the control file, the changelog, the manual pages and --version, and programs that are
# stripped, hardened and run from a scratch root (dpkg -x).
#
# usage: package_test.sh [--arch ARCH] PACKAGE.deb   the package `make package` made
#        package_test.sh --build BUILD_DIR           makes the package of that build first (cpack)
#
# ARCH is the Debian architecture the package must be of (this machine's unless given); the
# programs of an ARM package (arm64, armhf: make package-arm64, package-armhf) run under
# qemu-user, with the target's libraries of Debian's cross packages.
# Fortified functions are looked for only in a given package: a Debug build has none.
set -uo pipefail

arch=$(dpkg --print-architecture)
if [[ $1 == --arch ]]; then
    arch=$2
    shift 2
fi
# How a program of that architecture runs here, and the machine its ELF header names.
case $arch in
arm64) run=(qemu-aarch64 -L /usr/aarch64-linux-gnu) machine=AArch64 ;;
armhf) run=(qemu-arm -L /usr/arm-linux-gnueabihf) machine=ARM ;;
amd64) run=() machine="Advanced Micro Devices X86-64" ;;
*) run=() machine= ;;
esac
[[ $arch == "$(dpkg --print-architecture)" || ${#run[@]} -gt 0 ]] || { echo "FAIL: cannot run programs of $arch here" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

optimized=1
if [[ $1 == --build ]]; then
    optimized=0
    build=$2
    if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log" >&2
        echo "FAIL: cpack failed" >&2
        exit 1
    fi
    debs=("$scratch"/cpack/*.deb)
    deb=${debs[0]}
    expected_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
else
    deb=$1
    expected_version=
fi
[[ -f $deb ]] || { echo "FAIL: no package $deb" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == zask ]] || fail "Package is $(field Package)"
package_version=$(field Version)
version=${package_version%-*}
[[ $package_version == "$version"-* ]] || fail "Version $package_version has no Debian revision"
[[ -z $expected_version || $version == "$expected_version" ]] ||
    fail "Version $package_version, not that of the build ($expected_version)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@]+@[^@\>]+\.[a-z]+\>$ ]] || fail "Maintainer is $(field Maintainer)"
[[ -n $(field Depends) ]] || fail "no Depends"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is $(field Architecture), not $arch"

# Exactly these files, under the prefix the build was configured with.
listing=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
prefix=$(sed -n 's|^\(.*\)/bin/zasktag$|\1|p' <<<"$listing")
[[ -n $prefix ]] || fail "no bin/zasktag in the package: $listing"
expected=$(
    for p in zaskcfg zaskline zasktag; do echo "$prefix/bin/$p"; done
    for p in zaskcfg zaskline zasktag; do echo "$prefix/share/man/man1/$p.1.gz"; done
    for f in README.md changelog.Debian.gz copyright; do echo "$prefix/share/doc/zask/$f"; done
    for e in tag.lin timed.msg zaskline.add zaskline.lin zasktag.ini golded.sh golded.cmd msged.sh msged.cmd; do echo "$prefix/share/doc/zask/examples/$e"; done
    for p in zaskcfg.svg zaskline-confirm.svg zasktag-list.svg zasktag-menu.svg zasktag-random.svg; do
        echo "$prefix/share/doc/zask/docs/screens/$p"
    done
)
[[ $listing == "$(LC_ALL=C sort <<<"$expected")" ]] ||
    fail "the package holds other files:$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$listing"))"

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x failed" >&2; exit 1; }
doc=$root/$prefix/share/doc/zask

head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "copyright is not machine-readable"
grep -q '^License: Expat$' "$doc/copyright" || fail "copyright names no licence"
top=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[[ $top == "zask ($package_version) "* ]] || fail "changelog.Debian begins with: $top"

# A gzip file names no time (its bytes 4-7), so that one build gives the same package again.
for gz in "$doc/changelog.Debian.gz" "$root/$prefix"/share/man/man1/*.gz; do
    [[ $(od -An -tx1 -j4 -N4 "$gz" | tr -d ' ') == 00000000 ]] || fail "$(basename "$gz") holds a time stamp"
done

for program in zaskcfg zaskline zasktag; do
    binary=$root/$prefix/bin/$program
    [[ -z $machine ]] || readelf -h "$binary" | grep -q -E "Machine: +$machine\$" ||
        fail "$program is not for $arch: $(readelf -h "$binary" | grep Machine:)"
    out=$("${run[@]}" "$binary" --version </dev/null 2>&1)
    status=$?
    [[ $status -eq 0 && $(head -n 1 <<<"$out") == "$program (zask) $version" ]] ||
        fail "$program --version from the package exited $status and said: $out"
    out=$("${run[@]}" "$binary" --help </dev/null 2>&1)
    status=$?
    [[ $status -eq 0 && $out == "Usage: $program"* ]] || fail "$program --help from the package exited $status and said: $out"
    page_version=$(gzip -dc "$root/$prefix/share/man/man1/$program.1.gz" | sed -n 's/^\.TH .*"zask \([^"]*\)".*/\1/p')
    [[ $page_version == "$version" ]] || fail "$program.1 is of version '$page_version', not $version"

    sections=$(readelf -W -S "$binary")
    ! grep -q -E ' \.(symtab|comment|note) ' <<<"$sections" || fail "$program is not stripped: $(grep -E ' \.(symtab|comment|note) ' <<<"$sections")"
    readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$program is no position-independent executable"
    readelf -W -l "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
    readelf -W -d "$binary" | grep -q -E 'BIND_NOW|FLAGS.*NOW' || fail "$program does not bind now"
    symbols=$(readelf -W --dyn-syms "$binary")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    if ((optimized)); then
        grep -q -E '__[a-z_]+_chk(@|$| )' <<<"$symbols" || fail "$program calls no fortified function"
    fi
done

if ((failures > 0)); then
    echo "$failures failed ($deb)" >&2
    exit 1
fi
echo "$(basename "$deb"): the files, version $package_version throughout, hardened programs that run"
