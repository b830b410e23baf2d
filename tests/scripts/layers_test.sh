#!/usr/bin/env bash
# scripts/layers --check on a small tree of its own: every form of an
# include that the compiler takes up the layers is found (a quoted name from
# the top or beside the file, one with ".." inside, a name in angle brackets,
# one in a file git does not track yet), and a tree that includes only
# downwards passes.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

fresh_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts" "$work/tree/core" "$work/tree/dos/sub" "$work/tree/run"
  cd "$work/tree"
  cp "$script" scripts/layers
  printf '# Layers\n\n    core < dos < run\n' > CONTRIBUTING.md
  echo '#pragma once' > core/x.h
  echo '#pragma once' > dos/ok.h
  echo '#pragma once' > run/runner.h
  printf '#include "core/x.h"\n#include "ok.h"\n#include "dos/../core/x.h"\n#include <vector>\n#include <SDL.h>\n' \
    > dos/ok.cpp
  printf '#include "../ok.h"\n#include "../../core/x.h"\n// #include "run/runner.h" is said, not done\n' \
    > dos/sub/deep.cpp
  printf '#include "dos/ok.h"\n#include <dos/ok.h>\n' > run/top.cpp
  git init -q . && git add -A && git -c user.name=t -c user.email=t@t commit -qm tree
}

expect() {  # expect STATUS WHAT [FILE TO FIND IN THE OUTPUT]
  local want="$1" what="$2" file="${3:-}" out status
  checks=$((checks + 1))
  out=$(bash scripts/layers --check 2>&1); status=$?
  if [[ $status -ne $want ]]; then
    echo "FAIL: $what: status $status, $want expected"; echo "$out"; failures=$((failures + 1))
  elif [[ -n "$file" && "$out" != *"$file"* ]]; then
    echo "FAIL: $what: $file not named"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

fresh_tree
expect 0 "a tree that includes only downwards"

while IFS='|' read -r what file line track; do
  fresh_tree
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$line" > "$file"
  [[ "$track" == tracked ]] && git add "$file"
  expect 1 "$what" "$file"
done <<'CASES'
a quoted name from the top|dos/a.cpp|#include "run/runner.h"|tracked
a quoted name beside the file|dos/b.cpp|#include "../run/runner.h"|tracked
a quoted name with .. inside|dos/c.cpp|#include "dos/../run/runner.h"|tracked
a name in angle brackets|dos/d.cpp|#include <run/runner.h>|tracked
an angle name with .. inside|dos/e.h|#  include <core/../run/runner.h>|tracked
a file git does not track yet|dos/f.cpp|#include "run/runner.h"|untracked
a deeper file through its parents|dos/sub/g.cpp|#include "../../run/runner.h"|untracked
CASES

echo "$(( checks - failures )) passed, $failures failed"
[[ $failures -eq 0 ]]
