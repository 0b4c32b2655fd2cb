#!/usr/bin/env bash
# Each program given is built as it ships: a console program without debug
# information or symbols, carrying its version resource (the project's
# version, its own file name) and the manifest that runs it asInvoker.
#   release_files.sh version program.exe...
set -euo pipefail
version=$1
shift
fail() { echo "$program: $*" >&2; exit 1; }
for program in "$@"; do
  headers=$(x86_64-w64-mingw32-objdump -h "$program")
  if grep -q '\.debug' <<<"$headers"; then fail "has debug information"; fi
  grep -q '\.rsrc' <<<"$headers" || fail "has no resources"
  symbols=$(x86_64-w64-mingw32-objdump -t "$program")
  grep -qx 'no symbols' <<<"$symbols" || fail "is not stripped"
  private=$(x86_64-w64-mingw32-objdump -p "$program")
  grep -q 'Subsystem.*(Windows CUI)' <<<"$private" || fail "is no console program"
  texts=$(strings -el -n 3 "$program")
  for wanted in VS_VERSION_INFO FileVersion ProductVersion "$version" \
                "$(basename "$program")"; do
    grep -qxF -- "$wanted" <<<"$texts" || fail "version resource lacks $wanted"
  done
  narrow=$(strings "$program")
  grep -qF 'level="asInvoker"' <<<"$narrow" || fail "has no asInvoker manifest"
done
