#!/usr/bin/env bash
# scripts/demo's directory rule: it removes only a directory it made (one holding its marker)
# and leaves every other path as it found it.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/demo-dir.sh"
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# expect STATUS DIR: prepare_demo_dir's status must be STATUS.
expect() {
  local want=$1 dir=$2 got=0
  prepare_demo_dir "$dir" 2>"$scratch/err" || got=$?
  [ "$got" -eq "$want" ] || fail "$dir: status $got, expected $want ($(cat "$scratch/err"))"
  if [ "$want" -ne 0 ] && [ ! -s "$scratch/err" ]; then fail "$dir: refused without a message"; fi
}
marked_and_empty() {
  [ -f "$1/$demo_marker" ] && [ "$(ls -A -- "$1")" = "$demo_marker" ] || fail "$1: not a fresh demo directory"
}

# A missing directory is made, with its parents.
expect 0 "$scratch/new/demo"
marked_and_empty "$scratch/new/demo"

# One the demo made is made afresh.
mkdir -p "$scratch/new/demo/LORD" && echo old >"$scratch/new/demo/LORD/PLAYER.DAT"
expect 0 "$scratch/new/demo"
marked_and_empty "$scratch/new/demo"

# An empty directory is taken as it is.
mkdir "$scratch/empty"
expect 0 "$scratch/empty"
marked_and_empty "$scratch/empty"

# A directory with files of someone else's is left alone.
mkdir "$scratch/home" && echo mine >"$scratch/home/notes.txt"
expect 1 "$scratch/home"
[ "$(cat "$scratch/home/notes.txt")" = mine ] && [ "$(ls -A "$scratch/home")" = notes.txt ] \
  || fail "a foreign directory was changed"

# So is one whose marker is only a link.
mkdir "$scratch/linked" && echo mine >"$scratch/linked/notes.txt"
ln -s "$scratch/new/demo/$demo_marker" "$scratch/linked/$demo_marker"
expect 1 "$scratch/linked"
[ -f "$scratch/linked/notes.txt" ] || fail "a directory with a linked marker was emptied"

# A symbolic link, even to a demo directory, and a plain file are refused.
ln -s "$scratch/new/demo" "$scratch/link"
expect 1 "$scratch/link"
[ -L "$scratch/link" ] && [ -f "$scratch/new/demo/$demo_marker" ] || fail "a link or its target changed"
echo data >"$scratch/file"
expect 1 "$scratch/file"
[ "$(cat "$scratch/file")" = data ] || fail "a plain file was changed"

# A co-tenant who plants a link at the free name in a shared directory (sticky, as /tmp is)
# just before the demo makes its directory there: the link is refused, not followed, and the
# directory it leads to stays as it was.
mkdir "$scratch/shared" "$scratch/victim"
chmod 1777 "$scratch/shared"
# refused_with_a_planted_link WHEN: prepare_demo_dir on shared/demo, a link to the victim
# directory planted there the moment before the demo's first mkdir.
refused_with_a_planted_link() {
  local at=$scratch/shared/demo
  mkdir() {
    [ -e "$at" ] || [ -L "$at" ] || ln -s "$scratch/victim" "$at"
    command mkdir "$@"
  }
  expect 1 "$at"
  unset -f mkdir
  [ -z "$(ls -A "$scratch/victim")" ] || fail "the demo wrote through a link planted $1"
  rm -f "$at"
}
refused_with_a_planted_link "at a free name"
# The same after the removal of an earlier demo's directory, which frees the name.
prepare_demo_dir "$scratch/shared/demo" || fail "a demo directory in a shared directory was refused"
refused_with_a_planted_link "after the earlier demo's directory was removed"

# The path is taken as the one who started the demo gave it: a relative one against the
# directory they were in (the demo itself then moves to the top of the tree).
mkdir "$scratch/cwd"
got=$(cd "$scratch/cwd" && CHARMWRIGHT_DEMO_DIR=mine demo_dir_path)
[ "$got" = "$scratch/cwd/mine" ] || fail "a relative CHARMWRIGHT_DEMO_DIR is $got"
got=$(cd "$scratch/cwd" && unset CHARMWRIGHT_DEMO_DIR && TMPDIR=tmp demo_dir_path)
[ "$got" = "$scratch/cwd/tmp/charmwright-demo-$(id -u)" ] || fail "a relative TMPDIR gives $got"
got=$(unset CHARMWRIGHT_DEMO_DIR TMPDIR && demo_dir_path)
[ "$got" = "/tmp/charmwright-demo-$(id -u)" ] || fail "the default is $got"

[ "$failures" -eq 0 ] || exit 1
echo "demo directory rule: all cases passed"
