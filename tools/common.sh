# Shared by run.sh and test.sh: the Debian packages and how to install them.
BUILD_PACKAGES=(g++ cmake make libncurses-dev)
TEST_PACKAGES=(libgtest-dev g++-multilib binutils python3 dosbox mtools dosfstools
  libvterm-dev
  locales  # localedef, for the tests in a Latin-1 locale
  g++-mingw-w64-x86-64 wine wine64  # the Windows programs under Wine
  zip groff-base dpkg-dev file  # the package tests: zip, man, deb
  clang libclang-rt-14-dev      # the fuzz programs
  nodejs chromium               # the web page in a headless browser
  # the real-driver tests: FUSE, Samba, and the 6.12 kernel under qemu
  ntfs-3g exfatprogs exfat-fuse samba smbclient
  qemu-system-x86 busybox-static cpio kmod xz-utils)
# The web page: the DOS programs, the disk image it boots, and npm, which
# installs the emulator; ./run.sh --web serves it with python3.
WEB_PACKAGES=(g++-multilib mtools nodejs python3)

# npm comes with some builds of the nodejs package and not with Debian's.
install_npm() {
  command -v npm >/dev/null || install_packages npm
}

# Debian's packaged 6.12 kernel (its modules: vfat, exfat, ntfs3, cifs),
# whose exact name moves with each update: the one installed, else the
# newest the archive has. Not the cloud or real-time flavours.
KERNEL_PACKAGE='^linux-image-6\.12\.[0-9.]+\+deb12-amd64-unsigned$'
kernel_package() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' 2>/dev/null |
    awk '/ok installed/ { print $1 }' | grep -E "$KERNEL_PACKAGE" |
    sort -V | tail -n 1)
  if [ -n "$installed" ]; then
    echo "$installed"
    return
  fi
  apt-cache search --names-only "$KERNEL_PACKAGE" | awk '{ print $1 }' |
    sort -V | tail -n 1
}

install_kernel_package() {
  local package sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  package=$(kernel_package)
  if [ -z "$package" ]; then
    $sudo apt-get update -qq  # apt-cache knows the names after an update
    package=$(kernel_package)
  fi
  if [ -z "$package" ]; then
    echo "No linux-image-6.12.*-amd64-unsigned in the archive" >&2
    return 1
  fi
  install_packages "$package"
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
