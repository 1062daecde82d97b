#!/usr/bin/env bash
# Fails unless every program named needs the C library alone at run time: its dynamic
# section may name libc.so.6 and the program's own loader (the ELF interpreter, glibc's
# ld-linux, which the static C++ runtime's unwinder calls), nothing else. The start-up and
# memory figures rest on this lean link; libc must stay shared so that libfaketime can stand
# in for the clock.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
failed=0
for program in "$@"; do
  if ! headers=$(readelf --program-headers --wide "$program" 2>&1); then
    echo "$program: not a program readelf can read: $headers" >&2
    failed=1
    continue
  fi
  loader=$(sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p' <<<"$headers")
  loader=${loader##*/}
  needed=$(readelf --dynamic --wide "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  extra=$(grep -vx -e libc.so.6 ${loader:+-e "$loader"} <<<"$needed" || true)
  if [ -n "$extra" ]; then
    echo "$program needs more than the C library: $(tr '\n' ' ' <<<"$extra")" >&2
    failed=1
  elif ! grep -qx libc.so.6 <<<"$needed"; then
    echo "$program does not load libc.so.6 as a shared library" >&2
    failed=1
  else
    echo "$program: $(tr '\n' ' ' <<<"$needed")"
  fi
done
exit $failed
