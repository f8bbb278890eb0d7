#!/usr/bin/env bash
# Checks the static programs of `make static` as a user would take them to another system:
# no dynamic loader and no library named, and all three working in an empty root (chroot),
# which holds nothing but the programs and the files they are given: --version, zaskcfg's
# questions in a terminal (tmux) and the zasktag.ini it writes, then zasktag's search to the
# rewritten message.
#
# usage: static_test.sh BIN_DIR   (run as root, or where unshare may map the user to root)
set -uo pipefail

bin=$1
scratch=$(mktemp -d)
socket=zask-static-$$
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The empty root: the programs and nothing else (no /dev, no /etc, no /usr, no terminfo).
root=$scratch/root
mkdir "$root"
for program in zasktag zaskline zaskcfg; do
    [[ -x $bin/$program ]] || { echo "FAIL: no $bin/$program" >&2; exit 1; }
    elf=$(readelf -W -l -d "$bin/$program")
    ! grep -q -E 'INTERP|\(NEEDED\)' <<<"$elf" ||
        fail "$program is not static: $(grep -E 'INTERP|\(NEEDED\)' <<<"$elf")"
    cp "$bin/$program" "$root/"
done

if [[ $(id -u) -eq 0 ]]; then
    in_root=(chroot "$root")
else
    in_root=(unshare --map-root-user chroot "$root")
fi

version=$(sed -n 's/^project(zask VERSION \([0-9.]*\)$/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for program in zasktag zaskline zaskcfg; do
    out=$("${in_root[@]}" "/$program" --version </dev/null 2>&1)
    status=$?
    [[ $status -eq 0 && $(head -n 1 <<<"$out") == "$program (zask) $version" ]] ||
        fail "$program --version in the empty root exited $status and said: $out"
done

# A program in a terminal of 80x25 inside the empty root, where no terminfo entry can be
# read; its exit status lands outside it.
start() {
    rm -f "$scratch/status"
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
        "$(printf '%q ' env TERM=xterm "${in_root[@]}" "$@"); echo \$? > $scratch/status; exec sleep 600"
}
# Waits up to 10 s for a text on the screen.
wait_for() {
    for _ in $(seq 100); do
        tmux -L "$socket" capture-pane -p | grep -q -F -- "$1" && return 0
        sleep 0.1
    done
    fail "no '$1' on the screen:"
    tmux -L "$socket" capture-pane -p >&2
    return 1
}
answer() {
    wait_for "$1" || return 1
    tmux -L "$socket" send-keys -l "$2"
    tmux -L "$socket" send-keys Enter
}
wait_for_end() {
    for _ in $(seq 100); do
        [[ -s $scratch/status ]] && break
        sleep 0.1
    done
    [[ $(cat "$scratch/status" 2>/dev/null) == 0 ]] || fail "$1 in the empty root ended with '$(cat "$scratch/status" 2>/dev/null)'"
    tmux -L "$socket" kill-server 2>/dev/null
}

start /zaskcfg
answer "What is your name?" "Sam Sample" &&
    answer "Do you want Zasktag to insert a brag line" "yes" &&
    answer "How many lines per screen do you want?" "25"
wait_for_end zaskcfg
# The file's bytes against the expected ones.
same_bytes() {
    printf "$2" >"$scratch/expected"
    cmp -s "$scratch/expected" "$1" || fail "$(basename "$1") holds: $(od -An -c "$1" 2>&1)"
}
same_bytes "$root/zasktag.ini" 'Sam Sample\r\non\r\n25\r\n'

printf 'First line\r\nThe modem sings\r\n' >"$root/tag.lin"
printf 'Hello\r--- \r * Origin: Here (1:1/1)\r' >"$root/timed.msg"
start /zasktag tag.lin
wait_for "Highlight desired option and [ENTER]" &&
    tmux -L "$socket" send-keys Down Enter &&
    answer "Enter a search string for a random match" "MODEM" &&
    answer " Okay? [y/n]" "y"
wait_for_end zasktag
same_bytes "$root/timed.msg" "Hello\r... The modem sings\r\n___ Sam Sample's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Here (1:1/1)\r\n"
[[ ! -e $root/timed.\$\$\$ ]] || fail "zasktag left timed.\$\$\$ behind"

if ((failures > 0)); then
    echo "$failures failed ($bin)" >&2
    exit 1
fi
echo "static programs of $bin: no loader, no library; they run in an empty root"
