#!/bin/sh
# Fails unless each program needs only the C library, its loader and the
# kernel's vDSO: terminfo and the C++ runtime are linked in, so that a bound
# document runs on another machine of the same architecture.
# "--also LIBRARY" first allows that library as well (vtrbind's md4c).
set -u
status=0
also=
if [ "${1:-}" = "--also" ]; then
    also=$2
    shift 2
fi
for program in "$@"; do
    if ! out=$(ldd "$program" 2>&1); then
        echo "ldd failed on $program: $out"
        status=1
        continue
    fi
    echo "ldd $program:"
    echo "$out"
    others=$(printf '%s\n' "$out" | awk -v also="$also" '
        { name = $1; sub(/.*\//, "", name) }
        name ~ /^linux-(vdso|gate)\.so\.1$/ || name == "libc.so.6" || (also != "" && name == also) || name ~ /^ld-linux[-a-z0-9_.]*\.so\.[0-9]+$/ { next }
        { print $1 }')
    if [ -n "$others" ]; then
        echo "$program needs libraries besides the C library:" $others
        status=1
    fi
done
exit $status
