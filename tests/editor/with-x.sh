#!/usr/bin/env bash
# with-x.sh FIRST LAST COMMAND...: runs COMMAND on a fresh X server of its
# own (Xvfb on the first free display of FIRST..LAST) under the openbox
# window manager, so that windows are placed, focused and closed as on a
# desktop and real X input (xdotool) reaches them. Exit 77 (skipped) when
# the tools are missing.
set -u
first=$1 last=$2
shift 2
for tool in Xvfb openbox xdotool xdpyinfo xprop; do
  command -v "$tool" >/dev/null || { echo "with-x: $tool is missing" >&2; exit 77; }
done

xvfb= wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

display=
for n in $(seq "$first" "$last"); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  # The display is ours once our server answers on it and holds its lock: two
  # runs starting together may both have tried the same number.
  for _ in $(seq 50); do
    kill -0 "$xvfb" 2>/dev/null || break
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && [ "$(tr -d ' ' < "/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb" ]; then
      display=":$n"
      break
    fi
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; xvfb=
done
[ -n "$display" ] || { echo "with-x: no free display in :$first..:$last" >&2; exit 1; }

wmlog=$(mktemp)
trap 'cleanup; rm -f "$wmlog"' EXIT
DISPLAY=$display openbox >"$wmlog" 2>&1 &
wm=$!
# The window manager is up when it has announced itself on the root window.
up=
for _ in $(seq 100); do
  if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then up=1; break; fi
  sleep 0.1
done
if [ -z "$up" ]; then
  echo "with-x: openbox did not start on $display:" >&2
  cat "$wmlog" >&2
  exit 1
fi

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
