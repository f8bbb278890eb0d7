#!/usr/bin/env bash
# Runs zasktag, then zaskline, on one copy of the examples, and shows the message after
# each of them.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zasktag="${ZASKTAG:-$here/../build/bin/zasktag}"
zaskline="${ZASKLINE:-$here/../build/bin/zaskline}"

if [[ ! -t 0 || ! -t 1 ]]; then
    echo "demo: the programs need a terminal on stdin and stdout; not run."
    exit 0
fi
for program in "$zasktag" "$zaskline"; do
    if [[ ! -x "$program" ]]; then
        echo "demo: $program is missing; run make first." >&2
        exit 1
    fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

folder="$scratch/message"
mkdir "$folder"
cp "$here"/zasktag.ini "$here"/tag.lin "$here"/zaskline.lin "$here"/zaskline.add "$here"/timed.msg "$folder/"

# Runs a program in the copy of the examples, then shows the message.
try() {
    local program=$1
    (cd "$folder" && "$program")
    echo
    echo "timed.msg now reads:"
    echo
    # CR LF and a lone CR both end a line; the kludge line's Ctrl-A is shown as ^A.
    LC_ALL=C sed -e 's/\r$//' -e 's/\x01/^A/g' "$folder/timed.msg" | tr '\r' '\n'
    echo
}

echo "zasktag picks a tagline: try \"Random match of a search string\" and sailing."
read -r -p "Press Enter to start it. " _
try "$zasktag"
echo "zaskline picks an origin text and an address, and puts the origin line into the same message."
read -r -p "Press Enter to start it, or Ctrl+C to stop here. " _
try "$zaskline"
