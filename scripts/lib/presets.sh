# The builds of CMakePresets.json: each configure preset has one folder, build/<preset>, and
# every script configures a folder through its preset, so that no script's build undoes
# another's (a compiler or option that differs makes CMake throw the cache away). Sourced from
# the top of the tree.

# preset_of DIR: prints the configure preset whose folder DIR is (build/<preset>, from the top
# of the tree); status 1 when DIR is no preset's folder.
preset_of() {
  local dir=${1%/} name
  dir=${dir#./}
  dir=${dir#"$(pwd)/"}
  case $dir in
    build/*) name=${dir#build/} ;;
    *) return 1 ;;
  esac
  cmake --list-presets=configure 2>/dev/null | grep -q -F "  \"$name\"" || return 1
  echo "$name"
}

# configure_unless_built DIR PRESET: configures DIR when it has no CMake cache yet: with the
# preset whose folder it is, or, for a folder of no preset (one named by a script's variable),
# with PRESET's settings in DIR. A folder already configured is left as it is; building it
# re-runs CMake when it must.
configure_unless_built() {
  local dir=$1 preset=$2 own
  [ ! -f "$dir/CMakeCache.txt" ] || return 0
  if own=$(preset_of "$dir"); then
    cmake --preset "$own"
  else
    cmake --preset "$preset" -B "$dir"
  fi
}
