#!/usr/bin/env bash
# ./run.sh --web [PORT]: builds both DOS programs and the web page into
# build/web/ (npm installs the pinned emulator package) and serves that
# folder on 127.0.0.1, by default on port 8000. Run from the top of the tree.
set -euo pipefail
source ./tools/common.sh

port=${1:-8000}
if [ $# -gt 1 ] || ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -gt 65535 ]; then
  echo "usage: ./run.sh --web [PORT]" >&2
  exit 2
fi

install_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
install_npm
cmake -S . -B build -DKESTROVA_DOS=ON -DKESTROVA_WEB=ON -DKESTROVA_TESTS=OFF \
  >/dev/null
cmake --build build --parallel "$(nproc)" --target web_page >/dev/null

echo "Kestrova in the browser: http://127.0.0.1:$port/ (Ctrl-C stops it)" >&2
exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
