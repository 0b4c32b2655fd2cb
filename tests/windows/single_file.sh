#!/usr/bin/env bash
# Each program given is one file: it imports no DLL beyond those that every
# Windows has.
set -euo pipefail
allowed=" KERNEL32.dll msvcrt.dll "
for program in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "$program: no imports found" >&2
    exit 1
  fi
  for dll in $dlls; do
    case "$allowed" in
      *" $dll "*) ;;
      *) echo "$program imports $dll" >&2; exit 1 ;;
    esac
  done
done
