#!/bin/sh
# The DOS footprint of Kestrova: the sizes of the .COM files on disk, and
# the conventional memory that KESTROVA.COM holds while a command runs.
#
# The memory is measured under DOSBox: MCBPROBE.COM runs as COMSPEC, walks
# the memory chain and lists the blocks that its parent (KESTROVA.COM)
# owns, which are its program block and its environment. The program
# block is also computed from the image, the size it shrinks to.
#
# Usage: bench/dos_footprint.sh [build directory, default build-dos]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dos}
disk_limit=16384
memory_limit=24576
reference=11208  # DOS's own ATTRIB.EXE

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrova_com dos_footprint_probe \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target kcommand_com >/dev/null 2>&1 || true

size_of() { stat -c %s "$1"; }
kestrova=$(size_of "$build/KESTROVA.COM")
echo "KESTROVA.COM on disk:  $kestrova bytes (limit $disk_limit, ATTRIB.EXE $reference)"
if [ -f "$build/KCOMMAND.COM" ]; then
  echo "KCOMMAND.COM on disk:  $(size_of "$build/KCOMMAND.COM") bytes"
fi

elf=$build/platform/dos/kestrova_com.elf
paragraphs=$(nm "$elf" | awk '$3 == "__image_paragraphs" { print $1 }')
image=$(( 0x$paragraphs * 16 ))
echo "Program block during a command (PSP, image, heap and stack): $image bytes"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/KESTROVA.COM" "$build/MCBPROBE.COM" "$work/"
printf 'C:\\\r\n' >"$work/IN.TXT"
cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cycles=max
[dosbox]
machine=svga_s3
[autoexec]
mount c $work
c:
SET COMSPEC=C:\\MCBPROBE.COM
KESTROVA /S < IN.TXT > FOOT.TXT
exit
CONF
SDL_VIDEODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" -exit \
  >/dev/null 2>&1
grep -i '^footprint.*block' "$work/FOOT.TXT" | sort -u | sed 's/^/  DOSBox: /'
# The stack line of the last command: the deepest point of the whole search.
grep -i '^footprint stack' "$work/FOOT.TXT" | tail -1 | sed 's/^/  DOSBox: /'
held=$(grep -i '^footprint total' "$work/FOOT.TXT" | tr -dc '0-9\n' | sort -n | tail -1)
echo "Memory held while a command runs: $held bytes (limit $memory_limit)"
[ "$kestrova" -le "$disk_limit" ] && [ "$held" -le "$memory_limit" ]
