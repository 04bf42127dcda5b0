#!/bin/sh
# Binds a document of code page 437 bytes with the given vtrbind (which copies
# the vtrman beside it) and fails when the result is larger than LIMIT bytes:
# a document that ships as a program should cost little more than its text.
#   check_bound_size.sh VTRBIND DOCUMENT LIMIT
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vtr-size-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$1" --encoding cp437 "$2" "$tmp/bound" || { echo "$1 could not bind $2"; exit 1; }
size=$(wc -c <"$tmp/bound")
echo "bound by $1: $size bytes (limit $3)"
[ "$size" -le "$3" ] || { echo "the bound document is larger than $3 bytes"; exit 1; }
