# Installs, through apt-get, what building and testing need when it is missing.
# Sourced by the project's scripts.

ensure_build_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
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
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# What packaging, the pictures and the board-recipe tests need besides the build tools:
# dpkg-shlibdeps and file for CPack's dependency list, man and groff to check the manual
# pages, ansilove to render what the door sends as pictures, tmux as a real 80x25 terminal,
# and a real telnet client.
ensure_package_tools() {
  local missing=()
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
  command -v file >/dev/null || missing+=(file)
  command -v gzip >/dev/null || missing+=(gzip)
  command -v man >/dev/null || missing+=(man-db)
  command -v groff >/dev/null || missing+=(groff-base)
  command -v ansilove >/dev/null || missing+=(ansilove)
  command -v tmux >/dev/null || missing+=(tmux)
  command -v iconv >/dev/null || missing+=(libc-bin)
  command -v telnet >/dev/null || missing+=(inetutils-telnet)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}
