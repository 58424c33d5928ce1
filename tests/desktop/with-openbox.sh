#!/bin/sh
# Runs a command on a private X server with the openbox window manager:
#   with-openbox.sh [-s WxH] COMMAND ARGS...
# The display number is the first free one from 11 on, so that several of
# these can run at the same time. DISPLAY is set for the command; both
# servers go away when it ends, and the command's exit status is returned.
set -u
size=1280x1024
if [ "${1:-}" = "-s" ]; then size=$2; shift 2; fi
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with-openbox: $tool is missing (./setup.sh installs it)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zuv4-x-XXXXXX")
xvfb_pid= ; wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# Several of these may look for a free number at once: a number is ours
# when the server's lock file names our server.
owns() { [ "$(cat "/tmp/.X$1-lock" 2>/dev/null | tr -d ' ')" = "$2" ]; }
n=11
while [ "$n" -lt 100 ]; do
  if [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    i=0
    while [ $i -lt 200 ] && kill -0 "$xvfb_pid" 2>/dev/null; do
      if owns "$n" "$xvfb_pid" && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then break; fi
      sleep 0.05; i=$((i + 1))
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && owns "$n" "$xvfb_pid"; then break; fi
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
  fi
  n=$((n + 1))
done
[ -n "$xvfb_pid" ] || { echo "with-openbox: no free X display" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$n"

# openbox with its stock configuration, whatever the user's own says, and
# its session and log files in the temporary folder, not the user's home.
rc=/etc/xdg/openbox/rc.xml
mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache"
wm_env="HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache"
if [ -f "$rc" ]; then
  env $wm_env openbox --config-file "$rc" >"$tmp/wm.log" 2>&1 &
else
  env $wm_env openbox >"$tmp/wm.log" 2>&1 &
fi
wm_pid=$!
# The window manager runs once the root window names it.
i=0
while [ $i -lt 200 ]; do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05; i=$((i + 1))
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "with-openbox: openbox did not start" >&2; cat "$tmp/wm.log" >&2; exit 1; }

"$@"
exit $?
