#!/bin/sh
# The window tests' X server with openbox: with-wm.sh -w openbox.
exec "$(dirname "$0")/with-wm.sh" -w openbox "$@"
