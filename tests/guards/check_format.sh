#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from what clang-format makes of it with the
# tree's .clang-format, and names the files. Reformat with: clang-format -i FILE...
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files --cached --others --exclude-standard -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp'; }
else
  # Outside a git checkout: every such file but those of build trees and hidden directories.
  list() {
    find . -mindepth 1 \( -name '.*' -o -path ./build -o -path './build-*' \) -prune -o \
      -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) \
      -print0
  }
fi
count=$(list | tr -cd '\0' | wc -c)
if [ "$count" -eq 0 ]; then
  echo "no C or C++ files found in $(pwd)" >&2
  exit 1
fi
if ! output=$(list | xargs -0 -r -n 20 -P "$(nproc 2>/dev/null || echo 2)" \
    clang-format --dry-run -Werror 2>&1); then
  grep -o '^[^:]*\.[ch][cp]*:' <<<"$output" | sort -u | sed 's/:$/: not formatted/' >&2
  echo "clang-format -i the files above (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -1))" >&2
  exit 1
fi
echo "$count files as clang-format leaves them"
