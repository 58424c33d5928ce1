#!/bin/sh
# Runs a command on a private X server with a window manager:
#   with-wm.sh [-w WM] [-s WxH] [-m N] COMMAND ARGS...
# WM is openbox (the default), icewm, xfwm4, fluxbox or mutter (in X11
# mode). -m splits the screen into N monitors of equal width side by side
# (RandR monitors, which Qt reports as screens and the window managers see
# as heads). The display number is the first free one from 11 on, so that
# several of these can run at the same time. DISPLAY is set for the command
# and ZUV_WM names the window manager; both servers go away when it ends,
# and the command's exit status is returned.
set -u
size=1280x1024
wm=openbox
monitors=1
while [ $# -gt 0 ]; do
  case "$1" in
    -s) size=$2; shift 2 ;;
    -w) wm=$2; shift 2 ;;
    -m) monitors=$2; shift 2 ;;
    *) break ;;
  esac
done
case "$wm" in
  openbox|icewm|xfwm4|fluxbox|mutter) ;;
  *) echo "with-wm: unknown window manager $wm" >&2; exit 2 ;;
esac
for tool in Xvfb "$wm" xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with-wm: $tool is missing (./setup.sh installs it)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zuv4-x-XXXXXX")
xvfb_pid= ; wm_pid=
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }
cleanup() {
  for p in $wm_pid $xvfb_pid; do kill "$p" 2>/dev/null; done
  # Bounded: one that does not end on TERM (fluxbox, at times) is killed.
  i=0
  while [ $i -lt 40 ] && { alive "$wm_pid" || alive "$xvfb_pid"; }; do sleep 0.05; i=$((i + 1)); done
  for p in $wm_pid $xvfb_pid; do kill -9 "$p" 2>/dev/null; done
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
[ -n "$xvfb_pid" ] || { echo "with-wm: no free X display" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$n" ZUV_WM="$wm"

# The monitors before the window manager starts, so that it sees them; the
# first holds the server's one output.
if [ "$monitors" -gt 1 ]; then
  command -v xrandr >/dev/null 2>&1 || { echo "with-wm: xrandr is missing (./setup.sh installs it)" >&2; exit 1; }
  width=${size%x*}; height=${size#*x}; each=$((width / monitors)); i=0
  while [ $i -lt "$monitors" ]; do
    output=none; [ $i -eq 0 ] && output=screen
    # 96 dpi: millimetres = pixels * 25.4 / 96.
    xrandr --setmonitor "zuv$i" "$each/$((each * 254 / 960))x$height/$((height * 254 / 960))+$((each * i))+0" "$output" \
      >/dev/null || { echo "with-wm: could not make monitor $i" >&2; exit 1; }
    i=$((i + 1))
  done
fi

# The window manager with its stock configuration, whatever the user's own
# says, and its session and log files in the temporary folder, not the
# user's home.
mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache"
wm_env="HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache"
start_wm() {
  case "$wm" in
    openbox)
      rc=/etc/xdg/openbox/rc.xml
      if [ -f "$rc" ]; then exec openbox --config-file "$rc"; else exec openbox; fi ;;
    # xfwm4 reads its settings through xfconf, which needs a session bus.
    xfwm4) exec dbus-run-session -- xfwm4 --compositor=off ;;
    mutter) exec mutter --x11 --replace ;;
    *) exec "$wm" ;;
  esac
}
(export $wm_env; exec 0</dev/null; start_wm) >"$tmp/wm.log" 2>&1 &
wm_pid=$!
# The window manager runs once the root window names it.
i=0
while [ $i -lt 200 ]; do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05; i=$((i + 1))
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "with-wm: $wm did not start" >&2; cat "$tmp/wm.log" >&2; exit 1; }
# Some set up their panels and work area a moment after they announce
# themselves.
[ "$wm" = openbox ] || sleep 1

"$@"
exit $?
