#!/usr/bin/env bash
# Runs zasktag on a fresh copy of the examples and shows the message it wrote.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zasktag="${ZASKTAG:-$here/../build/bin/zasktag}"

if [[ ! -t 0 || ! -t 1 ]]; then
    echo "demo: zasktag needs a terminal on stdin and stdout; not run."
    exit 0
fi
if [[ ! -x "$zasktag" ]]; then
    echo "demo: $zasktag is missing; run make build first." >&2
    exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$here/zasktag.ini" "$here/tag.lin" "$here/timed.msg" "$scratch/"

(cd "$scratch" && "$zasktag")

echo
echo "timed.msg now reads:"
echo
# CR LF and a lone CR both end a line; the kludge line's Ctrl-A is shown as ^A.
LC_ALL=C sed -e 's/\r$//' -e 's/\x01/^A/g' "$scratch/timed.msg" | tr '\r' '\n'
