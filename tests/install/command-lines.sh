#!/usr/bin/env bash
# The three programs' command lines without a display: --help and --version
# print and exit 0, a program that needs windows says in one line that it
# has no display and exits 1 (no display set, or one that cannot be
# reached), and bad arguments exit 2.
#
#   command-lines.sh BIN_DIR
set -uo pipefail

bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME DISPLAY ARGS...: runs BIN_DIR/NAME with that display (empty: none)
# and no Qt platform chosen; leaves rc, out and err.
run() {
  local name=$1 display=$2
  shift 2
  local env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/config")
  [ -n "$display" ] && env+=(DISPLAY="$display")
  timeout 20 "${env[@]}" "$bin/$name" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for p in Zuv4 Zuv4Editor hy3; do
  run "$p" "" --help
  [ "$rc" -eq 0 ] || fail "$p --help exits $rc: $err"
  grep -qiE "^usage:" <<<"$out" || fail "$p --help prints no usage: $out"
  run "$p" "" --version
  [ "$rc" -eq 0 ] || fail "$p --version exits $rc: $err"
  grep -qx "$p [0-9]*\.[0-9]*\.[0-9]*" <<<"$(head -1 <<<"$out")" || fail "$p --version's first line: $out"
  grep -q "GPL-3.0-or-later" <<<"$out" || fail "$p --version names no licence"
done

# An unused display number: nothing listens there.
unreachable=:$((5000 + RANDOM % 1000))
for p in Zuv4 Zuv4Editor; do
  for display in "" "$unreachable"; do
    run "$p" "$display"
    [ "$rc" -eq 1 ] || fail "$p without a display (\"$display\") exits $rc"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$p without a display prints more than one line: $err"
    grep -q "^$p: " <<<"$err" || fail "$p's message does not name it: $err"
    [ -z "$display" ] || grep -qF "\"$display\"" <<<"$err" || fail "$p's message does not name $display: $err"
  done
done

run Zuv4 "" route.hy3
[ "$rc" -eq 2 ] || fail "Zuv4 takes a file name (exit $rc)"
run Zuv4Editor "" a.hy3 b.hy3
[ "$rc" -eq 2 ] || fail "Zuv4Editor takes two files (exit $rc)"
run hy3 "" frobnicate
[ "$rc" -eq 2 ] || fail "hy3 takes an unknown command (exit $rc)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "command lines: all checks passed"
