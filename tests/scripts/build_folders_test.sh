#!/usr/bin/env bash
# Every build folder a script makes is configured through a preset of CMakePresets.json, so
# that all scripts configure a folder alike and none undoes another's build (a compiler or an
# option that differs makes CMake throw the folder's cache and build away). A script that
# configures a folder itself (cmake -S, -B build/..., -G, cache options), runs ctest on a
# folder (--test-dir) or names a preset that does not exist fails this test. The check is run
# on the project's scripts, then on planted scripts, each of which it must catch or pass.
# Usage: build_folders_test.sh [CMAKE]
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake=${1:-cmake}
# Where the scripts that build live, from the top of the tree.
script_dirs=(.ci scripts tests/package)

# The names of the presets of one kind (configure, build, test, workflow), on one line.
presets() {
  (cd "$top" && "$cmake" --list-presets="$1" 2>/dev/null) | sed -n 's/^  "\([^"]*\)".*/\1/p' |
    tr '\n' ' '
}
configure=$(presets configure)
build=$(presets build)
test=$(presets test)
workflow=$(presets workflow)

# faults ROOT: prints each cmake or ctest command of ROOT's scripts that goes round the presets
# (FILE: COMMAND: why), and last the number of commands checked ("checked N").
faults() {
  local root=$1 file
  for file in $(cd "$root" && find "${script_dirs[@]}" -type f 2>/dev/null | sort); do
    # One line per command: continued lines joined, comments dropped, the text cut at each
    # command separator (&&, ||, ;, |, and the parentheses of subshells and $(...)).
    sed -e ':a' -e '/\\$/{N;s/\\\n/ /;ta' -e '}' "$root/$file" |
      sed -e 's/^[[:space:]]*#.*//' -e 's/[[:space:]]#.*//' |
      sed -e 's/&&/\n/g' -e 's/||/\n/g' -e 's/[;|()`]/\n/g' |
      awk -v file="$file" -v configure=" $configure" -v build=" $build" -v test=" $test" \
        -v workflow=" $workflow" '
        function fault(why) { printf "%s: %s: %s\n", file, command, why }
        # A name in quotes is the name; one a variable gives is taken on trust.
        function known(list, name) {
          if (name ~ /^"[^$]*"$/) name = substr(name, 2, length(name) - 2)
          return name ~ /^"?\$/ || index(list " ", " " name " ") > 0
        }
        # The preset the command names (after --preset or --preset=), or "".
        function preset_named(   i) {
          for (i = at + 1; i <= NF; i++) {
            if ($i == "--preset") return i < NF ? $(i + 1) : ""
            if ($i ~ /^--preset=/) return substr($i, 10)
          }
          return ""
        }
        {
          for (at = 1; at <= NF; at++) {
            if ($at != "cmake" && $at != "ctest") continue
            # "command -v cmake", "missing+=(cmake": the word, not a run of the program.
            if (at == NF || $(at + 1) ~ /^[0-9]*[<>]/) continue
            command = $0
            sub(/^[[:space:]]+/, "", command)
            checked++
            preset = preset_named()
            if ($at == "ctest") {
              if (preset == "") fault("runs ctest without a test preset")
              else if (!known(test, preset)) fault("names no test preset of CMakePresets.json")
              for (i = at + 1; i <= NF; i++)
                if ($i ~ /^--test-dir/) fault("runs the tests of a folder (--test-dir) instead of a preset")
              continue
            }
            first = $(at + 1)
            if (first ~ /^(-E|-P|--version|--help|--install|--list-presets(=.*)?)$/) continue
            if (first == "--build") {
              if (preset != "" && !known(build, preset)) fault("names no build preset of CMakePresets.json")
              continue
            }
            if (first == "--workflow") {
              if (!known(workflow, preset)) fault("names no workflow preset of CMakePresets.json")
              continue
            }
            # Anything else configures a folder.
            if (preset == "") fault("configures a build folder without a preset")
            else if (!known(configure, preset)) fault("names no configure preset of CMakePresets.json")
            for (i = at + 1; i <= NF; i++) {
              if ($i ~ /^-[SDGCUTA]/ || $i ~ /^--(toolchain|install-prefix)/)
                fault("gives " $i " on the command line, where the preset decides")
              # A folder other than the one the preset names only where a variable names it.
              if ($i == "-B" && $(i + 1) !~ /^"?\$/ || $i ~ /^-B./ && $i !~ /^-B"?\$/)
                fault("configures a folder of its own with -B")
            }
          }
        }
        END { printf "checked %d\n", checked }'
  done | awk '/^checked / { n += $2; next } { print } END { print "checked " n + 0 }'
}

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The project's own scripts.
report=$(faults "$top")
checked=$(echo "$report" | sed -n 's/^checked //p')
found=$(echo "$report" | grep -v '^checked ')
[ -z "$found" ] || fail "scripts that go round the presets:"$'\n'"$found"
[ -n "$configure" ] || fail "cmake lists no configure preset"
[ "${checked:-0}" -gt 0 ] || fail "no cmake or ctest command found in ${script_dirs[*]}: the check looks in the wrong place"

# Planted scripts: 1 where the check must find a fault, 0 where it must find none.
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
cases=(
  1 'cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=Release'
  1 'cmake -B build/normal'
  1 'cmake -Bbuild/normal -DCW_TESTS=ON'
  1 $'cmake \\\n  -S . \\\n  -B build/normal'
  1 'step normal-build cmake -S "$top" -B "$dir"'
  1 '(cd build/normal && cmake ../..)'
  1 'cmake --preset normal -DCW_TESTS=OFF'
  1 'cmake --preset normal -B build/other'
  1 'cmake --preset no-such-build >/dev/null'
  1 'cmake --build --preset no-such-build'
  1 'cmake --workflow --preset no-such-workflow'
  1 'ctest --test-dir build/normal -j 8'
  1 'ASAN_OPTIONS=x ctest --output-on-failure'
  1 'ctest --preset=no-such-tests'
  1 'cmake --preset "no-such-build"'
  1 'x=$(cmake -S . -B build/x)'
  0 'command -v cmake >/dev/null || missing+=(cmake)'
  0 '# cmake -S . -B build/normal -G Ninja'
  0 'cmake --preset normal >/dev/null && cmake --build --preset normal -j "$cpus"'
  0 'step configure cmake --preset "$1" && ctest --preset=quick -j 8'
  0 'cmake --preset package -B "$dir"'
  0 'cmake --build "$dir" --target cwright1 cwhost'
  0 'cmake -E remove_directory build/x'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  want=${cases[i]} script=${cases[i + 1]}
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree/scripts"
  printf '#!/usr/bin/env bash\n%s\n' "$script" >"$scratch/tree/scripts/planted"
  found=$(faults "$scratch/tree" | grep -v '^checked ')
  if [ "$want" -eq 1 ] && [ -z "$found" ]; then fail "not caught: $script"; fi
  if [ "$want" -eq 0 ] && [ -n "$found" ]; then fail "caught wrongly: $script ($found)"; fi
done

[ "$failures" -eq 0 ] || exit 1
echo "build folders: $checked commands of the scripts use the presets; $((${#cases[@]} / 2)) planted cases judged right"
