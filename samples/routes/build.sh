#!/usr/bin/env bash
# Rebuilds the sample routes from their editable sources:
#   N.csv          -> N.hy3     fare file, with hy3 build
#   Ntp.utf8.csv   -> Ntp.csv   broadcast file, code page 932 with CR LF, with hy3 tp-build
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
  # Every line as written, in code page 932 with CR LF; a line the program
  # would not read as written, or a character code page 932 cannot hold,
  # stops the build and nothing is replaced.
  "$HY3" tp-build "$src" "${src%.utf8.csv}.csv"
  echo "built ${src%.utf8.csv}.csv"
done
