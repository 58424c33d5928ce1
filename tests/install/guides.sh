#!/usr/bin/env bash
# The guides as a reader finds them: a table of contents lists every
# chapter (## heading) of its guide, in order, and menu captions are written
# as the menus show them ("コピー(C)", not the "&" of the code).
#
#   guides.sh SOURCE_DIR
set -uo pipefail
failures=0
for guide in "$1"/docs/*.md "$1"/README.md; do
  toc=$(grep -E '^- \[[^]]+\]\(#[^)]+\)$' "$guide" | sed -E 's/^- \[([^]]+)\].*/\1/')
  if [ -n "$toc" ]; then
    chapters=$(grep -E '^## ' "$guide" | sed 's/^## //')
    if [ "$toc" != "$chapters" ]; then
      echo "FAIL: ${guide##*/}: the table of contents and the chapters differ:" >&2
      diff <(echo "$toc") <(echo "$chapters") >&2
      failures=$((failures + 1))
    fi
  fi
  if grep -nE '\(&[A-Za-z]\)' "$guide" >&2; then
    echo "FAIL: ${guide##*/} writes a menu caption with the code's &" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "guides: all checks passed"
