#!/bin/sh
# Fails unless every program given is hardened as the build promises outside
# Debug: position-independent, its offset table read-only and bound at start
# (RELRO and BIND_NOW), a stack canary, and the checked (_chk) versions of
# the C library's string and memory functions.
#   check_hardening.sh PROGRAM...
set -eu
failed=0
for p in "$@"; do
  name=$(basename "$p")
  readelf -hW "$p" | grep -q 'DYN (Position-Independent' || { echo "$name: not PIE"; failed=1; }
  readelf -lW "$p" | grep -q GNU_RELRO || { echo "$name: no RELRO"; failed=1; }
  readelf -dW "$p" | grep -qE 'BIND_NOW|FLAGS_1.* NOW' || { echo "$name: no BIND_NOW"; failed=1; }
  readelf -sW --dyn-syms "$p" | grep -q '__stack_chk_fail' || { echo "$name: no stack canary"; failed=1; }
  readelf -sW --dyn-syms "$p" | grep -qE '__[a-z0-9_]+_chk@' || { echo "$name: no checked functions"; failed=1; }
  [ "$failed" -ne 0 ] || echo "$name: PIE, RELRO, BIND_NOW, canary, checked functions"
done
exit "$failed"
