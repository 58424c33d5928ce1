#!/usr/bin/env bash
# Sets up this machine for the fare display simulator and builds it.
#
#   ./setup.sh run     install what is missing, build the simulator (not the
#                      tests), start it with the sample routes
#   ./setup.sh test    install what is missing, build, run every test suite,
#                      then build the core alone (no Qt Gui or Widgets) and
#                      run its suites there
#   ./setup.sh build   install what is missing and build
#
# ZUV_JOBS limits the parallel jobs of the builds and tests (the number of
# processors by default); ZUV_BUILD_DIR chooses the build folder. The test
# run builds with warnings as errors (ZUV_WERROR), names each phase as it
# starts and ends with one line that sums the run up.
#
# Packages come from Debian. The script works as root or through sudo and
# can be run any number of times.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD_DIR=${ZUV_BUILD_DIR:-$ROOT/build}
JOBS=${ZUV_JOBS:-$(nproc)}
case $JOBS in '' | *[!0-9]* | 0) echo "ZUV_JOBS must be a positive number, not '$JOBS'" >&2; exit 2 ;; esac
# Warnings stop the test run's builds only; the others show them.
CONFIGURE_OPTIONS=(-DZUV_WERROR=OFF)

PACKAGES=(
  # build tools and test frameworks
  build-essential cmake ninja-build pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # bench/run, the performance table
  python3
  # windows
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the windows' frames as the X window manager reports them, and the
  # console kept above the display window on X11
  libxcb1-dev
  # the passenger display for browsers: its server, the QR code of its
  # address, the headless browser that tests the page and the reader that
  # decodes the QR code in the tests
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev chromium chromium-driver python3-selenium zbar-tools
  # Qt's own dialog texts in Japanese
  qt6-translations-l10n
  # sound: SDL2 mixer with MIDI through FluidSynth and a General MIDI SoundFont
  libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev fluid-soundfont-gm
  # speech: espeak-ng, with MeCab and its dictionary for kanji readings
  libespeak-ng-dev espeak-ng-data espeak-ng libmecab-dev mecab mecab-ipadic-utf8
  # a dictionary of another layout, for the test that the program never reads
  # with the system's default dictionary (it keeps ipadic-utf8 the default)
  mecab-jumandic-utf8
  # fonts standing in for the Windows Japanese faces
  fonts-ipafont-gothic fonts-ipafont-mincho fontconfig
  # looking at the program without a desktop, checking sound files, making MP3s
  xvfb xauth sox lame imagemagick desktop-file-utils
  # the window tests: real window managers of two families, real X input
  # and X queries, two monitors on one screen (xrandr)
  openbox icewm xdotool wmctrl x11-utils x11-xkb-utils x11-xserver-utils
  # running natively on Wayland when asked (QT_QPA_PLATFORM=wayland)
  qt6-wayland
  # the Debian package (cpack -G DEB with shlibdeps, checked by lintian) and
  # the icon's PNG sizes; its metainfo and file types checked as a desktop
  # reads them
  dpkg-dev file librsvg2-bin lintian appstream shared-mime-info xdg-utils
  # reading GTFS feeds packed as .zip (hy3 from-gtfs)
  zlib1g-dev
  # tools/make-screenshots: the ticket preview's date held still
  faketime
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# build [TARGET...]: everything, or only the targets named.
build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${CONFIGURE_OPTIONS[@]}" >/dev/null &&
    cmake --build "$BUILD_DIR" -j "$JOBS" ${1:+--target "$@"}
}

run_tests() {
  export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
}

# The core in a configuration where Qt Gui and Widgets are not looked for:
# a core target whose link line names them stops it.
test_core_alone() {
  local core_dir="$BUILD_DIR-core"
  cmake -S "$ROOT" -B "$core_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_CORE_ONLY=ON \
    "${CONFIGURE_OPTIONS[@]}" >/dev/null &&
    cmake --build "$core_dir" -j "$JOBS"
}

test_core_alone_suites() {
  QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ctest --test-dir "$BUILD_DIR-core" --output-on-failure -j "$JOBS"
}

# phase NAME COMMAND...: announces the phase, runs it, notes its time and
# whether it passed. Later phases still run after a failed one only when
# they do not need it; see run_all_tests.
PHASES=()
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "==> $name" >&2
  "$@" || status=$?
  local took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    PHASES+=("$name ok (${took}s)")
  else
    PHASES+=("$name FAILED (${took}s)")
  fi
  return "$status"
}

summary() {
  local status=$1 joined
  joined=$(IFS=';'; echo "${PHASES[*]}" | sed 's/;/, /g')
  if [ "$status" -eq 0 ]; then
    echo "==> ./setup.sh test passed in ${SECONDS}s: $joined" >&2
  else
    echo "==> ./setup.sh test FAILED after ${SECONDS}s: $joined" >&2
  fi
}

# What CI runs: every phase in order; a failed build skips the tests that
# need it, a failed test suite does not stop the core-only build.
run_all_tests() {
  CONFIGURE_OPTIONS=(-DZUV_WERROR=ON)
  local status=0
  phase setup install_packages || { summary 1; return 1; }
  if phase build build; then
    phase tests run_tests || status=1
  else
    status=1
  fi
  if phase "core-only build" test_core_alone; then
    phase "core-only tests" test_core_alone_suites || status=1
  else
    status=1
  fi
  summary "$status"
  return "$status"
}

run_program() {
  local exe="$BUILD_DIR/bin/Zuv4"
  if [ ! -x "$exe" ]; then
    echo "The simulator has not been built yet; here is a sample route instead:"
    "$BUILD_DIR/bin/hy3" dump "$ROOT/samples/routes/1.hy3"
    return
  fi
  # A first start gets the sample setup: the sample routes, chimes and
  # ticket plug-in. Settings the user has saved are kept.
  if [ ! -f "$BUILD_DIR/bin/Zuv4.in4" ]; then
    "$BUILD_DIR/bin/sample-settings" "$ROOT/samples" "$BUILD_DIR/bin/Zuv4.in4"
  fi
  # An empty fare folder means the current folder: start in the samples.
  cd "$ROOT/samples/routes"
  exec "$exe"
}

case "${1:-build}" in
  run) install_packages; build runnable; run_program ;;  # not the tests and benchmarks
  test) run_all_tests ;;
  build) install_packages; build ;;
  *) echo "usage: $0 run|test|build" >&2; exit 2 ;;
esac
