#!/usr/bin/env bash
# Formats the project's C++ sources with .clang-format (clang-format-14, Debian 12's).
#
#   scripts/format.sh             rewrite every file that is not formatted
#   scripts/format.sh --check     change nothing; list the files that are not formatted and
#                                 exit 1 if there are any
#   scripts/format.sh [--check] FILE...   only these files
#
# The files are the tracked *.cpp and *.h of src/, tools/, tests/, bench/ and fuzz/, except
# generated ones (src/platform/bios_font.cpp comes from tools/fontgen/fontgen.py).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

clang_format=${CLANG_FORMAT:-}
if [[ -z $clang_format ]]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then clang_format=$candidate; break; fi
  done
fi
if [[ -z $clang_format ]]; then
  echo "format: no clang-format-14 (scripts/setup-debian.sh installs it)" >&2
  exit 2
fi
version=$("$clang_format" --version)
if [[ $version != *" 14."* ]]; then
  echo "format: warning: .clang-format is measured with clang-format 14, this is: $version" >&2
fi

generated='^src/platform/bios_font\.cpp$'
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
    'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
    grep -Ev "$generated")
fi

if [[ ${#files[@]} -eq 0 ]]; then
  echo "format: no files" >&2
  exit 2
fi

if [[ $check -eq 0 ]]; then
  "$clang_format" -i --style=file -- "${files[@]}"
  exit 0
fi

unformatted=0
for f in "${files[@]}"; do
  if ! "$clang_format" --style=file -- "$f" | cmp -s -- "$f" -; then
    echo "$f"
    unformatted=$((unformatted + 1))
  fi
done
if [[ $unformatted -gt 0 ]]; then
  echo "format: $unformatted of ${#files[@]} files are not formatted; scripts/format.sh formats them" >&2
  exit 1
fi
echo "format: all ${#files[@]} files are formatted"
