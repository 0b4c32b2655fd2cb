#!/bin/sh
# The DOS footprint of Kestrova: the sizes of the .COM files on disk, the
# conventional memory that KESTROVA.COM holds while a command runs and how
# deep its stack goes, and the memory KCOMMAND.COM needs to run.
#
# The memory is measured under DOSBox: MCBPROBE.COM runs as COMSPEC, walks
# the memory chain and lists the blocks that its parent (KESTROVA.COM)
# owns, which are its program block and its environment. The program
# block is also computed from the image, the size it shrinks to.
# KCSTACKS.COM, run after each of a few KCOMMAND.COM commands, tells how
# deep KCOMMAND.COM's stack went.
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
  --target kestrova_com kcommand_com dos_footprint_probe \
  kcommand_stack_probe >/dev/null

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
cp "$build/KESTROVA.COM" "$build/MCBPROBE.COM" "$build/KCOMMAND.COM" \
  "$build/KCSTACKS.COM" "$work/"
printf 'C:\\\r\n' >"$work/IN.TXT"
# KCOMMAND.COM's commands: listings with and without paging, a file, a
# pattern, errors, PAUSE; keys for its prompts.
mkdir "$work/MANY"
for i in $(seq 1 60); do echo x >"$work/MANY/F$i.TXT"; done
printf 'xxxxxxxxxx\r\n' >"$work/KEYS.TXT"
kcommand_elf=$build/platform/dos/kcommand/kcommand_com.elf
address_of() {
  echo $(( 0x$(nm "$1" | awk -v name="$2" '$3 == name { print $1 }') ))
}
# From the end of the objects that lie over the parser's code (com.ld) to
# the stack's top, with the code's bytes from there to its end.
stack_from=$(( $(address_of "$kcommand_elf" __parser_start) +
  $(size -A "$kcommand_elf" | awk '$1 == ".after_parse" { print $2 }') ))
stack_range="$stack_from $(address_of "$kcommand_elf" __parser_end)"
stack_range="$stack_range $(address_of "$kcommand_elf" __stack_top)"
objcopy -O binary -j .parse_once "$kcommand_elf" "$work/PARSE.BIN"
tail -c +$(( stack_from - $(address_of "$kcommand_elf" __parser_start) + 1 )) \
  "$work/PARSE.BIN" >"$work/PARSER.BIN"
rm "$work/PARSE.BIN"
kcommand_runs=""
for command in 'DIR /P C:\MANY' 'DIR /A:H C:\MANY' 'DIR C:\MANY\F1.TXT' \
  'DIR /A C:\MANY\*.TXT' 'DIR A:\' 'DIR C:\NOWHERE\*.*' 'DIR /Q' 'PAUSE'; do
  kcommand_runs="$kcommand_runs
KCOMMAND /C $command < KEYS.TXT > NUL
KCSTACKS $stack_range < PARSER.BIN >> KCSTACK.TXT"
done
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
$kcommand_runs
exit
CONF
SDL_VIDEODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" -exit \
  >/dev/null 2>&1
grep -i '^footprint.*block' "$work/FOOT.TXT" | sort -u | sed 's/^/  DOSBox: /'
# The stack line of the last command: the deepest point of the whole search.
grep -i '^footprint stack' "$work/FOOT.TXT" | tail -1 | sed 's/^/  DOSBox: /'
kcommand_stack=$(tr -dc '0-9 \n' <"$work/KCSTACK.TXT" | awk '$1 > max { max = $1 } END { print max + 0 }')
echo "KCOMMAND.COM stack used, deepest of $(grep -c . "$work/KCSTACK.TXT") commands: $kcommand_stack of $(( $(address_of "$kcommand_elf" __stack_top) - stack_from )) bytes"
held=$(grep -i '^footprint total' "$work/FOOT.TXT" | tr -dc '0-9\n' | sort -n | tail -1)
echo "Memory held while a command runs: $held bytes (limit $memory_limit)"
[ "$kestrova" -le "$disk_limit" ] && [ "$held" -le "$memory_limit" ] &&
  [ "$kcommand" -le "$kcommand_limit" ] &&
  [ "$kcommand_image" -le "$kcommand_memory_limit" ]
