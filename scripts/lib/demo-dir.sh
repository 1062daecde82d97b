# The demo's host directory: made by scripts/demo and marked as its own, so that a later run
# removes only a directory the demo made, never a path it did not create. Sourced.

demo_marker=.charmwright-demo

# prepare_demo_dir DIR: leaves DIR as a fresh, empty demo directory (but for the marker).
# DIR may be missing, an empty directory, or one an earlier demo made; anything else is
# refused with a message and status 1, and left as it is.
prepare_demo_dir() {
  local dir=$1
  if [ -L "$dir" ]; then
    echo "scripts/demo: $dir is a symbolic link; the demo uses only a directory of its own." >&2
    return 1
  fi
  if [ -e "$dir" ]; then
    if [ ! -d "$dir" ] || [ ! -O "$dir" ]; then
      echo "scripts/demo: $dir is not a directory of yours; set CHARMWRIGHT_DEMO_DIR to another path." >&2
      return 1
    fi
    if [ -f "$dir/$demo_marker" ] && [ ! -L "$dir/$demo_marker" ]; then
      rm -rf -- "$dir"
    elif [ -n "$(ls -A -- "$dir")" ]; then
      echo "scripts/demo: $dir holds files the demo did not make (no $demo_marker in it);" \
        "set CHARMWRIGHT_DEMO_DIR to another path, or empty it yourself." >&2
      return 1
    fi
  fi
  mkdir -p -- "$dir"
  : >"$dir/$demo_marker"
}
