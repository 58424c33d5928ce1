#!/usr/bin/env bash
# Builds the Debian package from a build folder into a temporary folder and
# checks what apt would see: the dependencies found from the binaries plus
# the run-time data packages, the files a desktop needs, the libraries in a
# private folder, and what lintian says about it.
#
#   debian-package.sh BUILD_DIR
set -euo pipefail

build=$1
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
for p in fonts-ipafont-gothic fonts-ipafont-mincho fluid-soundfont-gm espeak-ng-data mecab-ipadic-utf8 qt6-qpa-plugins; do
  grep -qE "(^|, )$p(,|$| )" <<<"$depends" || fail "does not depend on $p"
done
# Libraries of the binaries, found by shlibdeps.
for p in libqt6widgets6 libsdl2-mixer-2.0-0 libfluidsynth3 libespeak-ng1 libmecab2; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "shlibdeps found no $p"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/Zuv4 ./usr/bin/hy3 ./usr/lib/zuv4/libZeR4Iri.so ./usr/lib/zuv4/libzuv4platform.so \
         ./usr/share/man/man1/Zuv4.1.gz ./usr/share/man/man1/hy3.1.gz \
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

# Debian's package checker: no errors. Its full report is shown.
lintian_status=skipped
if command -v lintian >/dev/null; then
  echo "--- lintian"
  # lintian leaves a file of its own in TMPDIR; keep it in our folder.
  TMPDIR=$work lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
  lintian_status=checked
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
if [ "$lintian_status" = skipped ]; then
  echo "SKIP: lintian is not installed; every other check passed" >&2
  exit 77
fi
echo "Debian package: all checks passed"
