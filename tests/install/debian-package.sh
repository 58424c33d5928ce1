#!/usr/bin/env bash
# Builds the Debian package from a build folder into a temporary folder and
# checks what apt would see: the dependencies found from the binaries plus
# the run-time data packages, the files a desktop and a software centre
# need (desktop entries, metainfo, file types), the libraries in a private
# folder and no maintainer scripts for them, and what lintian says about it.
#
#   debian-package.sh BUILD_DIR
set -euo pipefail

build=$1
# The private library folder under the prefix (lib/<multiarch>/zuv4).
private=${ZUV_PRIVATE_LIB:?}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/zuv4_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no zuv4 package made" >&2; exit 1; }
deb=${debs[0]}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Packages the program opens at run time, which no binary links.
for p in fonts-ipafont-gothic fonts-ipafont-mincho espeak-ng-data mecab-ipadic-utf8 qt6-qpa-plugins; do
  grep -qE "(^|, )$p(,|$| )" <<<"$depends" || fail "does not depend on $p"
done
# Any General MIDI SoundFont that gives default-GM.sf2 will do (the small
# timgm6mb-soundfont too); FluidR3 first, as apt picks the first.
grep -qE "(^|, )fluid-soundfont-gm \| sf2-soundfont-gm(,|$)" <<<"$depends" ||
  fail "does not depend on fluid-soundfont-gm | sf2-soundfont-gm"
# Libraries of the binaries, found by shlibdeps.
for p in libqt6widgets6 libsdl2-mixer-2.0-0 libfluidsynth3 libespeak-ng1 libmecab2; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "shlibdeps found no $p"
done
# Recommends install by default, and their own recommends with them: only
# what the program uses, nothing that brings perl libraries or a terminal.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
[ "$recommends" = "qt6-wayland" ] || fail "recommends '$recommends', not qt6-wayland alone"
[ -n "$(dpkg-deb -f "$deb" Homepage)" ] || fail "no homepage"
# The libraries are private: nothing for ldconfig to do.
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm preinst prerm triggers; do
  [ ! -e "$work/control/$script" ] || fail "package has a $script: $(cat "$work/control/$script")"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/Zuv4 ./usr/bin/hy3 "./usr/$private/libZeR4Iri.so" "./usr/$private/libzuv4platform.so" \
         ./usr/share/man/man1/Zuv4.1.gz ./usr/share/man/man1/hy3.1.gz ./usr/share/man/man1/Zuv4Editor.1.gz \
         ./usr/share/metainfo/io.github.zuv4.Zuv4.metainfo.xml ./usr/share/metainfo/io.github.zuv4.Zuv4Editor.metainfo.xml \
         ./usr/share/mime/packages/zuv4.xml ./usr/share/bash-completion/completions/hy3 \
         ./usr/share/doc/zuv4/copyright ./usr/share/doc/zuv4/changelog.gz \
         ./usr/share/applications/io.github.zuv4.Zuv4.desktop \
         ./usr/share/icons/hicolor/scalable/apps/io.github.zuv4.Zuv4.svg \
         ./usr/share/icons/hicolor/256x256/apps/io.github.zuv4.Zuv4.png \
         ./usr/share/zuv4/samples/routes/12.hy3 ./usr/share/doc/zuv4/docs/user-guide.ja.md; do
  grep -qxF "$f" <<<"$contents" || fail "package lacks $f"
done
# Nothing that belongs to the build or to the tests.
if grep -E 'Test$|install_driver|bench|make-(panel|chimes)|sample-settings' <<<"$contents"; then
  fail "package holds build or test files"
fi

if grep -E '^\./usr/bin/.*\.so' <<<"$contents"; then
  fail "package puts libraries in /usr/bin"
fi

dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share

# What software centres and menus read: each file valid as its tools see it.
# The one remark appstreamcli makes is that the ids have capitals, which
# they keep: they are the desktop entries' names and the programs' own.
for tool in appstreamcli desktop-file-validate update-mime-database update-desktop-database xdg-mime; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
echo "--- appstreamcli"
for f in "$share"/metainfo/*.metainfo.xml; do
  report=$(appstreamcli validate --pedantic --no-net "$f" 2>&1) || fail "appstreamcli: $f: $report"
  echo "$report"
  remarks=$(grep -E '^ *[EWIP]: ' <<<"$report" | grep -v 'cid-contains-uppercase-letter' || true)
  [ -z "$remarks" ] || fail "appstreamcli remarks on ${f##*/}: $remarks"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$f" || fail "${f##*/} names no licence"
done
echo "--- desktop-file-validate"
for f in "$share"/applications/*.desktop; do
  desktop-file-validate "$f" || fail "desktop-file-validate: ${f##*/}"
done

# The file types, installed as a desktop installs them: a .hy3 and a
# broadcast file are the editor's, and a plain CSV is not.
echo "--- file types"
data=$work/data
mkdir -p "$data/mime/packages" "$data/applications"
cp "$share/mime/packages/zuv4.xml" "$data/mime/packages/"
cp "$share"/applications/*.desktop "$data/applications/"
update-mime-database "$data/mime" >/dev/null 2>&1 || fail "update-mime-database"
update-desktop-database "$data/applications"
for pattern in 'application/x-zuv4-fare:\*\.hy3' 'text/x-zuv4-broadcast:\*2tp\.csv'; do
  grep -qE ":$pattern\$" "$data/mime/globs2" || fail "no glob $pattern in the mime database"
done
for type in application/x-zuv4-fare text/x-zuv4-broadcast; do
  default=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
              HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
              XDG_DATA_DIRS="$data" xdg-mime query default "$type")
  [ "$default" = "io.github.zuv4.Zuv4Editor.desktop" ] || fail "$type opens with '$default', not the editor"
done
grep -q '^text/csv=' "$data/applications/mimeinfo.cache" && fail "the editor claims every CSV"
# The type a GLib file manager (Nautilus, Thunar, Caja) gives a file, with
# Debian's own types in the same database: its glob lookup tries patterns
# of one leading "*" first and the others only when none of those match, so
# a broadcast file must be found that way ahead of "*.csv".
if command -v gio >/dev/null && [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
  echo "--- file types as GLib sees them"
  glib=$work/glib
  mkdir -p "$glib/mime/packages" "$glib/files"
  cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/zuv4.xml" "$glib/mime/packages/"
  update-mime-database "$glib/mime" >/dev/null 2>&1 || fail "update-mime-database with Debian's types"
  routes=$share/zuv4/samples/routes
  cp "$routes/12.hy3" "$routes/12tp.csv" "$glib/files/"
  cp "$routes/12tp.csv" "$glib/files/01234tp.csv"
  cp "$routes/12tp.csv" "$glib/files/stops.csv"
  cp "$routes/12tp.csv" "$glib/files/laptop.csv"
  for case in 12.hy3=application/x-zuv4-fare 12tp.csv=text/x-zuv4-broadcast 01234tp.csv=text/x-zuv4-broadcast \
              stops.csv=text/csv laptop.csv=text/csv; do
    file=${case%%=*} want=${case#*=}
    got=$(env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_DATA_DIRS="$glib" \
            gio info -a standard::content-type "$glib/files/$file" | sed -n 's/^ *standard::content-type: //p')
    echo "$file: $got"
    [ "$got" = "$want" ] || fail "GLib takes $file for '$got', not $want"
  done
fi

# Debian's package checker, pedantic: no errors, no warnings and no
# remarks. Its full report is shown.
lintian_status=skipped
if command -v lintian >/dev/null; then
  echo "--- lintian"
  # lintian leaves a file of its own in TMPDIR; keep it in our folder.
  TMPDIR=$work lintian --pedantic --fail-on error,warning,info --display-info "$deb" || fail "lintian reports errors, warnings or remarks"
  lintian_status=checked
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
if [ "$lintian_status" = skipped ]; then
  echo "SKIP: lintian is not installed; every other check passed" >&2
  exit 77
fi
echo "Debian package: all checks passed"
