# The demo's host directory: made by scripts/demo and marked as its own, so that a later run
# removes only a directory the demo made, never a path it did not create. Sourced.

demo_marker=.charmwright-demo

# demo_dir_path: prints the demo's directory, CHARMWRIGHT_DEMO_DIR or charmwright-demo-<uid>
# in the temporary directory, as an absolute path: a relative one is read against the current
# directory, the one the demo was started in, before the demo moves to the top of the tree.
demo_dir_path() {
  local dir=${CHARMWRIGHT_DEMO_DIR:-${TMPDIR:-/tmp}/charmwright-demo-$(id -u)}
  case $dir in
    /*) ;;
    *) dir=$(pwd)/$dir ;;
  esac
  printf '%s\n' "$dir"
}

# prepare_demo_dir DIR: leaves DIR as a fresh, empty demo directory (but for the marker).
# DIR may be missing, an empty directory, or one an earlier demo made; anything else is
# refused with a message and status 1, and left as it is. DIR is looked at once, without
# following a link (so what is checked is what is used: in a shared directory such as /tmp
# another user cannot replace an entry of one's own), and a free name is taken by mkdir
# alone, which fails on anything another user planted there meanwhile.
prepare_demo_dir() {
  local dir=$1 entry
  if entry=$(stat -c '%u %F' -- "$dir" 2>/dev/null); then
    case $entry in
      *" symbolic link")
        echo "scripts/demo: $dir is a symbolic link; the demo uses only a directory of its own." >&2
        return 1
        ;;
      "$(id -u) directory") ;;
      *)
        echo "scripts/demo: $dir is not a directory of yours; set CHARMWRIGHT_DEMO_DIR to another path." >&2
        return 1
        ;;
    esac
    if [ -f "$dir/$demo_marker" ] && [ ! -L "$dir/$demo_marker" ]; then
      rm -rf -- "$dir"
    elif [ -n "$(ls -A -- "$dir")" ]; then
      echo "scripts/demo: $dir holds files the demo did not make (no $demo_marker in it);" \
        "set CHARMWRIGHT_DEMO_DIR to another path, or empty it yourself." >&2
      return 1
    else
      : >"$dir/$demo_marker"
      return 0
    fi
  fi
  mkdir -p -- "$(dirname -- "$dir")" || return 1
  if ! mkdir -- "$dir"; then
    echo "scripts/demo: cannot make $dir (something else is at that path now);" \
      "set CHARMWRIGHT_DEMO_DIR to another path." >&2
    return 1
  fi
  : >"$dir/$demo_marker"
}
