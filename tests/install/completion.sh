#!/usr/bin/env bash
# hy3's bash completion: the subcommands, from-gtfs's options, and files
# where a file goes. bash-completion's helpers are stood in for, so that
# the test needs no bash-completion package.
#
#   completion.sh SOURCE_DIR
set -uo pipefail

_init_completion() {
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]:-}
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
}
_filedir() { COMPREPLY+=("<files${1:+ $1}>"); }
complete() { :; }
# shellcheck source=/dev/null
source "$1/packaging/completion/hy3"

failures=0
# expect "WORDS..." "REPLIES": completing the last word gives exactly these.
expect() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hy3
  local got="${COMPREPLY[*]}"
  [ "$got" = "$2" ] || { echo "FAIL: '$1' completes to '$got', not '$2'" >&2; failures=$((failures + 1)); }
}

expect "hy3 tp" "tp-check tp-build"
expect "hy3 --v" "--version"
expect "hy3 dump " "<files hy3>"
expect "hy3 build in.csv " "<files hy3>"
expect "hy3 from-gtfs feed --mi" "--missing-as-zero"
expect "hy3 from-gtfs feed --out " "<files -d>"
expect "hy3 from-gtfs feed --route " ""
expect "hy3 dump a.hy3 " ""

[ "$failures" -eq 0 ] || exit 1
echo "hy3 completion: all checks passed"
