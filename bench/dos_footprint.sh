#!/bin/sh
# The DOS footprint of Kestrova: the sizes of the .COM files on disk, the
# conventional memory that KESTROVA.COM holds while a command runs and how
# deep its stack goes, and the memory KCOMMAND.COM needs to run.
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
disk_limit=8192
memory_limit=10240
kcommand_limit=8192
kcommand_memory_limit=11264  # what KCOMMAND.COM may need to run
reference=11208  # DOS's own ATTRIB.EXE

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target kestrova_com kcommand_com dos_footprint_probe >/dev/null

size_of() { stat -c %s "$1"; }
# The memory block a program needs (PSP, image, BSS, stack and scratch
# objects: __image_paragraphs), or keeps while a child runs (up to the
# stack's top: __kept_paragraphs).
paragraphs_of() {
  paragraphs=$(nm "$1" | awk -v name="$2" '$3 == name { print $1 }')
  echo $(( 0x$paragraphs * 16 ))
}
image_of() { paragraphs_of "$1" __image_paragraphs; }
kestrova=$(size_of "$build/KESTROVA.COM")
kcommand=$(size_of "$build/KCOMMAND.COM")
kcommand_image=$(image_of "$build/platform/dos/kcommand/kcommand_com.elf")
echo "KESTROVA.COM on disk:  $kestrova bytes (limit $disk_limit, ATTRIB.EXE $reference)"
echo "KCOMMAND.COM on disk:  $kcommand bytes (limit $kcommand_limit)"
echo "KCOMMAND.COM needs to run: $kcommand_image bytes" \
  "(limit $kcommand_memory_limit)"

image=$(paragraphs_of "$build/platform/dos/kestrova_com.elf" __kept_paragraphs)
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
[ "$kestrova" -le "$disk_limit" ] && [ "$held" -le "$memory_limit" ] &&
  [ "$kcommand" -le "$kcommand_limit" ] &&
  [ "$kcommand_image" -le "$kcommand_memory_limit" ]
