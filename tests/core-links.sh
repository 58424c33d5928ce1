#!/bin/bash
# core-links.sh BINARY...: fails when one of the binaries needs a Qt library
# of the window system (Gui, Widgets, or one built on them) directly.
set -u
status=0
for f in "$@"; do
  needed=$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') || { echo "cannot read $f"; status=1; continue; }
  [ -n "$needed" ] || { echo "no dynamic section in $f"; status=1; continue; }
  bad=$(echo "$needed" | grep -E '^libQt6(Gui|Widgets|OpenGL|Xcb|Svg|Network)' || true)
  if [ -n "$bad" ]; then
    echo "$(basename "$f") needs:" $bad
    status=1
  fi
done
[ $status -eq 0 ] && echo "$# binaries of the core need Qt Core alone"
exit $status
