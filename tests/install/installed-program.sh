#!/usr/bin/env bash
# Installs the build into a temporary tree (DESTDIR, prefix /usr, as the
# Debian package lays it out), then starts the installed Zuv4 with the
# command of its desktop entry on the offscreen platform, from working
# folders other than its own, with a driver preloaded that resets route 12,
# steps once and exits through the exit question.
#
#   installed-program.sh BUILD_DIR DRIVER_LIBRARY
#
# Checked: the installed tree, its manual pages; that the program loads the
# companion and platform libraries from the private library folder; settings beside the executable
# while that folder is writable; settings in the configuration folder, and
# the installed sample routes on a first start, while it is read-only; and
# that those settings are read back on the next start.
set -euo pipefail

build=$1
# The private library folder under the prefix (lib/<multiarch>/zuv4).
private=${ZUV_PRIVATE_LIB:?}
driver=$2
work=$(realpath "$(mktemp -d)")
cleanup() {
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing $1"; }
expect_no_file() { [ ! -e "$1" ] || fail "unexpected $1"; }

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/install.log"
root=$work/stage/usr
bin=$root/bin
libdir=$root/$private
routes=$root/share/zuv4/samples/routes

# --- the tree --------------------------------------------------------------
for f in bin/Zuv4 bin/Zuv4Editor bin/hy3 "$private/libZeR4Iri.so" "$private/libzuv4platform.so" \
         share/man/man1/Zuv4.1.gz share/man/man1/hy3.1.gz \
         share/doc/zuv4/copyright share/doc/zuv4/changelog.gz \
         share/zuv4/samples/routes/12.hy3 share/zuv4/samples/routes/12tp.csv \
         share/zuv4/samples/sounds/step.wav share/zuv4/samples/plugins/standard.4SP \
         share/applications/io.github.zuv4.Zuv4.desktop \
         share/icons/hicolor/48x48/apps/io.github.zuv4.Zuv4.png \
         share/icons/hicolor/scalable/apps/io.github.zuv4.Zuv4.svg \
         share/applications/io.github.zuv4.Zuv4Editor.desktop \
         share/icons/hicolor/48x48/apps/io.github.zuv4.Zuv4Editor.png \
         share/doc/zuv4/README.md share/doc/zuv4/docs/user-guide.ja.md share/doc/zuv4/docs/user-guide.en.md \
         share/doc/zuv4/docs/images/both-windows.png; do
  expect_file "$root/$f"
done
expect_no_file "$routes/build.sh"
# bin/ holds the programs only; their libraries are in the private folder.
extra=$(cd "$bin" && ls | grep -vxE 'Zuv4|Zuv4Editor|hy3' || true)
[ -z "$extra" ] || fail "bin/ holds more than the programs: $extra"
desktop=$root/share/applications/io.github.zuv4.Zuv4.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate --no-hints "$desktop" || fail "desktop entry does not validate"
  desktop-file-validate --no-hints "$root/share/applications/io.github.zuv4.Zuv4Editor.desktop" ||
    fail "the editor's desktop entry does not validate"
fi
# Nothing of the build tree may be needed (runpath.sh checks the RUNPATHs).
for f in "$bin/Zuv4" "$bin/Zuv4Editor" "$bin/hy3" "$libdir/libZeR4Iri.so" "$libdir/libzuv4platform.so"; do
  if readelf -d "$f" | grep -qF "$build"; then fail "${f#"$root"/} refers to the build folder"; fi
done
# The manual pages read without complaint, and no font change of a macro
# leaves a space before a comma or a full stop ("Zuv4.in4 , Zuv4.conf").
if command -v man >/dev/null; then
  for page in Zuv4 Zuv4Editor hy3; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null) ||
      fail "man cannot show $page.1"
    [ -z "$warnings" ] || fail "man warns about $page.1: $warnings"
    spaced=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$root/share/man/man1/$page.1.gz" 2>/dev/null | grep -E '[^ ] +[,.]( |$)' || true)
    [ -z "$spaced" ] || fail "$page.1 has a space before a comma or a full stop: $spaced"
  done
fi
# The desktop entry's command, found on PATH as a menu launch would.
exec_line=()
read -r -a exec_line < <(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[fFuU]//g') || true
[ "${#exec_line[@]}" -gt 0 ] || fail "desktop entry has no Exec line"

# --- running it ------------------------------------------------------------
# run LABEL WORKDIR READONLY [VAR=VALUE...]: runs the installed program with
# the driver; READONLY=1 mounts the installed tree read-only for that run,
# which holds even for root.
run() {
  local label=$1 wd=$2 readonly=$3
  shift 3
  mkdir -p "$wd"
  export ZUV_RUN_REPORT=$work/$label.report ZUV_RUN_WD=$wd ZUV_RUN_ROOT=$root
  : >"$ZUV_RUN_REPORT"
  local -a cmd=(env -u XDG_CONFIG_HOME HOME="$work/home" "$@" PATH="$bin:$PATH"
                QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
                LD_PRELOAD="$driver" ZUV_DRIVER_REPORT="$ZUV_RUN_REPORT"
                timeout -s KILL 120 "${exec_line[@]}")
  local status=0
  if [ "$readonly" = 1 ]; then
    if [ "$mount_mode" = mount ]; then
      unshare -rm sh -c 'mount --bind "$ZUV_RUN_ROOT" "$ZUV_RUN_ROOT" &&
                         mount -o remount,bind,ro "$ZUV_RUN_ROOT" &&
                         cd "$ZUV_RUN_WD" && exec "$@"' sh "${cmd[@]}" >"$work/$label.log" 2>&1 || status=$?
    else
      chmod -R a-w "$root"
      (cd "$wd" && exec "${cmd[@]}") >"$work/$label.log" 2>&1 || status=$?
      chmod -R u+w "$root"
    fi
  else
    (cd "$wd" && exec "${cmd[@]}") >"$work/$label.log" 2>&1 || status=$?
  fi
  echo "--- $label (exit $status)"
  cat "$ZUV_RUN_REPORT"
  [ "$status" = 0 ] || { fail "$label: exit status $status"; cat "$work/$label.log" >&2; }
  grep -qx 'reset ok' "$ZUV_RUN_REPORT" || fail "$label: the reset did not succeed"
  grep -qx 'exit yes' "$ZUV_RUN_REPORT" || fail "$label: the exit question was not answered"
  if grep -q '^message ' "$ZUV_RUN_REPORT"; then fail "$label: a message box was shown"; fi
  for lib in libZeR4Iri.so libzuv4platform.so; do
    grep -qx "lib $libdir/$lib" "$ZUV_RUN_REPORT" || fail "$label: $lib not loaded from $libdir"
  done
  if grep '^lib ' "$ZUV_RUN_REPORT" | grep -vq " $libdir/"; then fail "$label: a library came from elsewhere"; fi
}

# The first text of a settings file: the fare folder.
fare_folder() {
  local n
  n=$(od -An -tu2 -N2 "$1" | tr -d ' ')
  dd if="$1" bs=1 skip=2 count="$n" 2>/dev/null
}

# How the read-only runs are made: a read-only bind mount in a namespace of
# our own, else (not root) taking the write permission away.
if unshare -rm true 2>/dev/null; then
  mount_mode=mount
elif [ "$(id -u)" != 0 ]; then
  mount_mode=chmod
else
  echo "SKIP: cannot make the installed tree read-only for root here" >&2
  exit 77
fi

# An installed program keeps its settings in the configuration folder even
# where it may write its own folder (root): nothing goes beside the
# executable. The first start is at the installed samples.
run writable-install "$work/elsewhere0" 0 XDG_CONFIG_HOME="$work/xdg"
expect_file "$work/xdg/Zuv4/Zuv4.in4"
expect_file "$work/xdg/Zuv4/Zuv4.conf"
expect_no_file "$bin/Zuv4.in4"
expect_no_file "$bin/Zuv4.conf"
expect_no_file "$work/home/.config/Zuv4"
rm -rf "$work/xdg/Zuv4"

# Read-only install folder, first start from an unrelated folder: the fare
# and broadcast folders start at the installed samples, the sounds at their
# chimes, and the settings go to $XDG_CONFIG_HOME/Zuv4.
run installed-first "$work/elsewhere" 1 XDG_CONFIG_HOME="$work/xdg" ZUV_DRIVER_SLIDER=777
expect_file "$work/xdg/Zuv4/Zuv4.in4"
expect_no_file "$bin/Zuv4.in4"
if [ -f "$work/xdg/Zuv4/Zuv4.in4" ]; then
  saved=$(fare_folder "$work/xdg/Zuv4/Zuv4.in4")
  [ "$(realpath -m "$saved")" = "$routes" ] || fail "saved fare folder is '$saved', not $routes"
  # And the sample chimes: a newcomer hears the route being set and stepped.
  grep -aq "samples/sounds/key.wav" "$work/xdg/Zuv4/Zuv4.in4" || fail "the first start chose none of the sample chimes"
fi

# The next start reads them back from there.
run installed-again "$work/elsewhere2" 1 XDG_CONFIG_HOME="$work/xdg"
grep -qx 'slider0 777' "$work/installed-again.report" || fail "the saved slider position did not come back"
expect_no_file "$bin/Zuv4.in4"

# Without XDG_CONFIG_HOME the configuration folder is ~/.config.
run installed-home "$work/elsewhere3" 1
expect_file "$work/home/.config/Zuv4/Zuv4.in4"
expect_no_file "$bin/Zuv4.in4"

# A desktop ends its programs with SIGTERM (logout, shutdown): it must end
# the program, without asking and without saving.
mkdir -p "$work/elsewhere4"
(cd "$work/elsewhere4" && exec env HOME="$work/home4" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
   "$bin/Zuv4") >"$work/term.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -q libZeR4Iri.so "/proc/$pid/maps" 2>/dev/null && break
  sleep 0.1
done
sleep 1
kill -TERM "$pid" 2>/dev/null || true
ended=0
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { ended=1; break; }
  sleep 0.1
done
if [ "$ended" = 0 ]; then
  fail "SIGTERM did not end the program"
  kill -KILL "$pid" 2>/dev/null || true
fi
wait "$pid" 2>/dev/null || true
expect_no_file "$work/home4/.config/Zuv4"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed program: all checks passed"
