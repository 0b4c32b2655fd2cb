#!/usr/bin/env bash
# Builds the page as one folder that any static web host can serve:
#   web/build.sh OUT_DIR NPM_DIR KESTROVA.COM KCOMMAND.COM
# OUT_DIR gets the page, the disk image it boots (made with mtools), the
# emulator's files from the npm package and their licence texts. NPM_DIR is
# where the pinned npm packages are installed (npm ci, when package-lock.json
# is newer than what is there).
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: web/build.sh OUT_DIR NPM_DIR KESTROVA.COM KCOMMAND.COM" >&2
  exit 2
fi
out=$1 kestrova=$3 kcommand=$4
source=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$2"
npm_dir=$(cd "$2" && pwd)

if [ ! -e "$npm_dir/node_modules/.package-lock.json" ] ||
   [ "$source/package-lock.json" -nt "$npm_dir/node_modules/.package-lock.json" ]; then
  cp "$source/package.json" "$source/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
emulators="$npm_dir/node_modules/emulators"
version=$(node -p "require('$emulators/package.json').version")

# OUT_DIR is also CMake's build folder of web/ (its cmake_install.cmake is
# what "cmake --install" reads): only the page's own files go.
rm -rf "$out/emulators" "$out/licences"
rm -f "$out/index.html" "$out/kestrova.js" "$out/style.css" \
  "$out/kestrova.img"
mkdir -p "$out/emulators" "$out/licences"
cp "$source/index.html" "$source/kestrova.js" "$source/style.css" "$out/"
# Only the plain DOSBox build is used; its script fetches the .wasm beside it.
cp "$emulators/dist/emulators.js" "$emulators/dist/wdosbox.js" \
  "$emulators/dist/wdosbox.wasm" "$out/emulators/"
cp "$emulators/LICENSE" "$out/licences/emulators-GPL-2.0.txt"
cp "$source/../LICENSE" "$out/licences/kestrova-MIT.txt"
cat >"$out/licences/README.txt" <<EOF
emulators/ holds files of the npm package "emulators" $version (DOSBox built to WebAssembly),
licensed under the GNU General Public License version 2: see
emulators-GPL-2.0.txt. Its source: the package's repository on GitHub,
js-dos/emulators. The rest of this folder is Kestrova, under the MIT licence
in kestrova-MIT.txt.
EOF

# The disk the page boots as C:: both programs and a sample folder whose
# entries carry each attribute.
#   name        attributes  kind
sample=(
  "NOTES.TXT   -    file"
  "HIDDEN.TXT  h    file"
  "SYSTEM.DAT  s    file"
  "README.TXT  r    file"
  "HIDSYS.BIN  hs   file"
  "LOCKED.DAT  hsr  file"
  "PLAIN       -    dir"
  "SECRET      h    dir"
)
image="$out/kestrova.img"
export MTOOLS_NO_VFAT=1
mformat -C -f 360 -v KESTROVA -i "$image" ::
mcopy -i "$image" "$kestrova" ::KESTROVA.COM
mcopy -i "$image" "$kcommand" ::KCOMMAND.COM
mmd -i "$image" ::SAMPLE
scratch=$(mktemp)
trap 'rm -f "$scratch"' EXIT
for row in "${sample[@]}"; do
  read -r name attributes kind <<<"$row"
  if [ "$kind" = dir ]; then
    mmd -i "$image" "::SAMPLE/$name"
  else
    printf 'Kestrova sample file %s\r\n' "$name" >"$scratch"
    mcopy -i "$image" "$scratch" "::SAMPLE/$name"
  fi
  if [ "$attributes" != - ]; then
    flags=()
    for ((i = 0; i < ${#attributes}; i++)); do flags+=("+${attributes:i:1}"); done
    mattrib -i "$image" "${flags[@]}" "::SAMPLE/$name"
  fi
done
