#!/usr/bin/env bash
# Checks the #include lines of every source file against the layer order written in CODEMAP.md: a file
# may include its own folder and folders below it, never one above; the folders from "term" down never
# include Qt. Prints each offending file:line and fails when there is one.
# Usage: scripts/check_layers.sh [source-root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

mapfile -t layers < <(awk '/^```layers$/ {on=1; next} /^```/ {on=0} on && NF {print $1}' CODEMAP.md)
if [ ${#layers[@]} -eq 0 ]; then
  echo "check_layers: CODEMAP.md has no layer order block" >&2
  exit 2
fi

# Rank 0 is the top. Longer folder names first, so a folder nested in another is not taken for its parent.
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
mapfile -t by_length < <(printf '%s\n' "${layers[@]}" | awk '{print length, $0}' | sort -rn | cut -d' ' -f2-)
qt_free_from=${rank[term]:-${#layers[@]}}

layer_of() {
  local path=$1 l
  for l in "${by_length[@]}"; do
    if [[ $path == "$l"/* ]]; then
      echo "$l"
      return
    fi
  done
}

status=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  [ -n "$from" ] || continue # tools/, tests/, bench/: on top of everything
  from_rank=${rank[$from]}
  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      to=$(layer_of "$target")
      if [ -z "$to" ]; then
        if [[ $target == */* ]]; then
          echo "$file:$line: includes \"$target\", which is outside every layer"
          status=1
        fi
      elif [ "${rank[$to]}" -lt "$from_rank" ]; then
        echo "$file:$line: $from includes \"$target\" of $to, which is above it"
        status=1
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|qt[a-z]*/)[^\>]*\> ]]; then
      if [ "$from_rank" -ge "$qt_free_from" ]; then
        echo "$file:$line: $from is built without Qt but includes ${text#*include}"
        status=1
      fi
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.inc' 2>/dev/null || find . -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sed 's#^\./##')

if [ $status -ne 0 ]; then
  echo "check_layers: includes against the layer order of CODEMAP.md" >&2
fi
exit $status
