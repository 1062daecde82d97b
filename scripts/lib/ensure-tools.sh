# Installs, through apt-get, what building and testing need when it is missing.
# Sourced by the project's scripts.

# install_missing PACKAGE...: installs the Debian packages named, as root or through sudo.
install_missing() {
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "$(basename "$0"): run this as root once, or install these Debian packages: $*" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"
}

# What a build of the programs alone needs (tests off): CMake, Ninja and a C++20 compiler.
ensure_compiler_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
  install_missing "${missing[@]}"
}

# Everything the builds with tests and the guards need besides.
ensure_build_tools() {
  ensure_compiler_tools
  local missing=()
  command -v clang++ >/dev/null || missing+=(clang)
  command -v clang-format >/dev/null || missing+=(clang-format)
  command -v readelf >/dev/null || missing+=(binutils)
  dpkg -s libclang-rt-dev >/dev/null 2>&1 || ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 \
    || missing+=(libclang-rt-dev)
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -e /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  command -v faketime >/dev/null || missing+=(faketime)
  # The telnet client the end-to-end tests connect to the door with.
  command -v inetutils-telnet >/dev/null || missing+=(inetutils-telnet)
  # The board recipes' test parses the flux/bbs entry as TOML with the system's python3.
  dpkg -s python3-toml >/dev/null 2>&1 || missing+=(python3-toml)
  # The local time's test compares the door's reading of zone files with the C library's.
  [ -e /usr/share/zoneinfo/Europe/Berlin ] || missing+=(tzdata)
  # The crash suite runs the programs under strace to kill them or fail their calls; the
  # benchmark counts their system calls with it.
  command -v strace >/dev/null || missing+=(strace)
  # A real terminal for the tests of cwhost watch.
  command -v tmux >/dev/null || missing+=(tmux)
  # The SSH recipe's test runs a real sshd of its own (in a scratch root, on a loopback port)
  # and a real client. Installing openssh-server also sets up the machine's own sshd.
  [ -x /usr/sbin/sshd ] || missing+=(openssh-server)
  command -v ssh >/dev/null || missing+=(openssh-client)
  command -v ssh-keygen >/dev/null || missing+=(openssh-client)
  # Its scratch root (tests/support/scratch-root): unshare and the loopback device.
  command -v unshare >/dev/null || missing+=(util-linux)
  command -v ip >/dev/null || missing+=(iproute2)
  install_missing "${missing[@]}"
}

# What building the Debian package needs besides the compiler: dpkg-shlibdeps and file for
# CPack's dependency list, gzip for the manual pages and the changelog.
ensure_package_tools() {
  local missing=()
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
  command -v file >/dev/null || missing+=(file)
  command -v gzip >/dev/null || missing+=(gzip)
  install_missing "${missing[@]}"
}

# What the package's check needs besides: lintian, man-db and groff to render the manual
# pages, systemd's tools to rate and verify the units and to stand in for the socket unit,
# tmux to type into cwsetup's form, and what the scratch root needs.
ensure_package_check_tools() {
  local missing=()
  command -v lintian >/dev/null || missing+=(lintian)
  command -v man >/dev/null || missing+=(man-db)
  command -v groff >/dev/null || missing+=(groff-base)
  command -v systemd-analyze >/dev/null || missing+=(systemd)
  command -v systemd-socket-activate >/dev/null || missing+=(systemd)
  command -v dpkg-parsechangelog >/dev/null || missing+=(dpkg-dev)
  command -v tmux >/dev/null || missing+=(tmux)
  command -v unshare >/dev/null || missing+=(util-linux)
  command -v ip >/dev/null || missing+=(iproute2)
  install_missing "${missing[@]}"
}

# What the pictures need: libfaketime to freeze the clock, tmux as a real 80x25 terminal,
# iconv for its code page, and ansilove to render what the door sends.
ensure_picture_tools() {
  local missing=()
  command -v faketime >/dev/null || missing+=(faketime)
  command -v tmux >/dev/null || missing+=(tmux)
  command -v iconv >/dev/null || missing+=(libc-bin)
  command -v ansilove >/dev/null || missing+=(ansilove)
  install_missing "${missing[@]}"
}
