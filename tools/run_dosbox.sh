#!/usr/bin/env bash
# ./run.sh --dos [--title] [DIR]: builds KESTROVA.COM and KCOMMAND.COM and
# starts DOSBox with both on C:, COMSPEC set to C:\KCOMMAND.COM (DOSBox's own
# shell rejects DIR /A), and DIR on D:. KESTROVA /S starts at once; with
# --title, the title screen.
#   tools/run_dosbox.sh CALLER_DIR [--title] [DIR]
# CALLER_DIR is where the user stood: DIR is read from there, and is that
# folder itself when absent. Run from the top of the tree.
set -euo pipefail
source ./tools/common.sh

usage() {
  echo "usage: ./run.sh --dos [--title] [DIR]" >&2
  exit 2
}

caller=$1
shift
program="KESTROVA /S"
folder=""
for argument in "$@"; do
  case "$argument" in
    --title) program="KESTROVA" ;;
    -*) usage ;;
    *) [ -z "$folder" ] || usage; folder=$argument ;;
  esac
done
folder=${folder:-$caller}
case "$folder" in
  /*) ;;
  *) folder="$caller/$folder" ;;
esac
if [ ! -d "$folder" ]; then
  echo "run.sh: $folder is not a folder" >&2
  exit 2
fi
# DOSBox's MOUNT takes the folder in double quotes.
case "$folder" in
  *'"'*) echo "run.sh: DOSBox cannot mount a folder whose name holds \"" >&2
         exit 2 ;;
esac
folder=$(cd "$folder" && pwd)

install_packages "${BUILD_PACKAGES[@]}" g++-multilib dosbox
cmake -S . -B build -DKESTROVA_DOS=ON -DKESTROVA_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target kestrova_com kcommand_com \
  >/dev/null

# C: holds the two programs and nothing else.
drive_c=build/dosbox_c
rm -rf "$drive_c"
mkdir -p "$drive_c"
cp build/KESTROVA.COM build/KCOMMAND.COM "$drive_c"

echo "DOSBox: D: is $folder; type D:\\ at the prompt." >&2
exec dosbox \
  -c "mount c \"$PWD/$drive_c\"" \
  -c "mount d \"$folder\"" \
  -c "c:" \
  -c "set COMSPEC=C:\\KCOMMAND.COM" \
  -c "$program"
