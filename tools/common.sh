# Shared by run.sh and test.sh: the Debian packages and how to install them.
BUILD_PACKAGES=(g++ cmake make libncurses-dev)
TEST_PACKAGES=(libgtest-dev g++-multilib binutils python3 dosbox mtools dosfstools
  libvterm-dev
  g++-mingw-w64-x86-64 wine wine64  # the Windows programs under Wine
  zip groff-base dpkg-dev file  # the package tests: zip, man, deb
  clang libclang-rt-14-dev      # the fuzz programs
  nodejs chromium)              # the web page in a headless browser
# The web page: the DOS programs, the disk image it boots, and npm, which
# installs the emulator; ./run.sh --web serves it with python3.
WEB_PACKAGES=(g++-multilib mtools nodejs python3)

# npm comes with some builds of the nodejs package and not with Debian's.
install_npm() {
  command -v npm >/dev/null || install_packages npm
}

install_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
