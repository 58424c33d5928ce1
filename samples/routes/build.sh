#!/usr/bin/env bash
# Rebuilds the sample routes from their editable sources:
#   N.csv          -> N.hy3     fare file, with hy3 build
#   Ntp.utf8.csv   -> Ntp.csv   broadcast file, code page 932 with CR LF
# hy3 is taken from build/bin/hy3 of the repository unless HY3 names another.
set -euo pipefail
cd "$(dirname "$0")"
HY3=${HY3:-../../build/bin/hy3}
if [[ ! -x $HY3 ]]; then
  echo "build.sh: $HY3 not found; build the project first or set HY3" >&2
  exit 1
fi

shopt -s nullglob
for csv in [0-9]*.csv; do
  [[ $csv =~ ^[0-9]+\.csv$ ]] || continue
  "$HY3" build "$csv" "${csv%.csv}.hy3"
  echo "built ${csv%.csv}.hy3"
done

for src in [0-9]*tp.utf8.csv; do
  out=${src%.utf8.csv}.csv
  tmp=$(mktemp "$out.XXXXXX")
  # Line ends become CR LF whatever the source used; iconv fails on a
  # character that code page 932 cannot hold, and then nothing is replaced.
  if LC_ALL=C sed 's/\r$//' "$src" | iconv -f UTF-8 -t CP932 | LC_ALL=C sed 's/$/\r/' > "$tmp"; then
    chmod 644 "$tmp"
    mv "$tmp" "$out"
    echo "built $out"
  else
    rm -f "$tmp"
    echo "build.sh: $src could not be converted to code page 932" >&2
    exit 1
  fi
done
