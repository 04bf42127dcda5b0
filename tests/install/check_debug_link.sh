#!/bin/sh
# The viewer program carries no debug information itself, since every bound
# document copies it, yet a debugger still reaches it: the program's debug
# link names a file beside it that holds the program's DWARF.
#   check_debug_link.sh PROGRAM
set -eu
if readelf -S "$1" | grep -q '\.debug_info'; then
    echo "$1 carries its debug information"
    exit 1
fi
link=$(readelf --string-dump=.gnu_debuglink "$1" | awk '/\]/ { print $3; exit }')
[ -n "$link" ] || { echo "$1 has no debug link"; exit 1; }
echo "debug link: $link"
readelf --debug-dump=follow-links --debug-dump=info "$1" 2>/dev/null | grep -q 'DW_TAG_compile_unit' ||
    { echo "no debug information reachable through $1's debug link"; exit 1; }
