#!/usr/bin/env bash
# A source file of the programs that passes 400 lines is asking to be split: this fails, naming
# each, so that no file of door/, platform/, setup/ or tools/ grows past it unnoticed.
#   file_length.sh SOURCE_DIR
set -euo pipefail
cd "$1"
limit=400
long=$(find door platform setup tools -type f \( -name '*.cc' -o -name '*.h' -o -name '*.c' \) \
  -exec wc -l {} + | awk -v limit="$limit" '$2 != "total" && $1 > limit {print "  " $2 ": " $1 " lines"}')
if [ -n "$long" ]; then
  echo "Source files longer than $limit lines (split them by concern):"
  echo "$long"
  exit 1
fi
