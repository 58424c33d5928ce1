#!/usr/bin/env bash
# No binary of the project, in the build tree or installed, may look for
# libraries in the current folder or any other relative folder: every entry
# of every ELF file's RUNPATH and RPATH is an absolute folder or one relative
# to the binary itself ($ORIGIN). An empty entry, as a trailing ":" leaves,
# means the current folder to the dynamic loader. Installed, the programs
# search the private library folder and nothing else, and the tree keeps
# working when it is moved.
#
#   runpath.sh BUILD_DIR
set -euo pipefail

build=$1
# The private library folder under the prefix (lib/<multiarch>/zuv4).
private=${ZUV_PRIVATE_LIB:?}
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/install.log"

failures=0
checked=0
# Prints the entries of the RUNPATH and RPATH tags, one a line.
search_path_entries() {
  readelf -d "$1" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*path: \[\(.*\)\]$/\2/p' |
    while IFS= read -r list; do
      # Every entry, the empty ones included.
      printf '%s\n' "$list" | awk -v RS=: '{ sub(/\n$/, ""); print "<" $0 ">" }'
    done
}

check_tree() {
  local root=$1
  while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    checked=$((checked + 1))
    while IFS= read -r entry; do
      entry=${entry#<}
      entry=${entry%>}
      case $entry in
        /*) ;;
        '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *)
          echo "FAIL: ${f#"$root"/} searches '${entry}' (relative to the current folder)" >&2
          failures=$((failures + 1))
          ;;
      esac
    done < <(search_path_entries "$f")
  done < <(find "$root" -type f -not -path '*/CMakeFiles/*' -print0)
}

check_tree "$build"
check_tree "$work/stage"

# The installed layout: the programs search the private library folder
# alone, the libraries there their own folder alone.
runpath_of() { search_path_entries "$1" | tr -d '<>' | paste -sd:; }
expect_runpath() {
  local f=$1 want=$2 got
  got=$(runpath_of "$f")
  [ "$got" = "$want" ] || {
    echo "FAIL: ${f#"$work"/} searches '$got', not '$want'" >&2
    failures=$((failures + 1))
  }
}
for f in "$work"/stage/usr/bin/*; do expect_runpath "$f" "\$ORIGIN/../$private"; done
for f in "$work/stage/usr/$private"/*.so; do expect_runpath "$f" '$ORIGIN'; done
[ -f "$work/stage/usr/$private/libzuv4platform.so" ] || { echo "FAIL: no private library folder" >&2; failures=$((failures + 1)); }

# A tree installed under one prefix and then moved still finds its libraries
# (only in the moved tree) and starts; --version and --help need no display.
cmake --install "$build" --prefix "$work/first" >>"$work/install.log"
mv "$work/first" "$work/moved"
for program in Zuv4 hy3; do
  f=$work/moved/bin/$program
  unresolved=$(ldd "$f" | grep -E 'not found|/first/' || true)
  [ -z "$unresolved" ] || { echo "FAIL: moved $program: $unresolved" >&2; failures=$((failures + 1)); }
  platform_lib=$(ldd "$f" | sed -n 's/^[[:space:]]*libzuv4platform\.so => \(.*\) (0x.*$/\1/p')
  [ -n "$platform_lib" ] && [ "$(realpath "$platform_lib")" = "$work/moved/$private/libzuv4platform.so" ] ||
    { echo "FAIL: moved $program does not load the platform library from $private" >&2; failures=$((failures + 1)); }
done
nowindow=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
version=$("${nowindow[@]}" "$work/moved/bin/Zuv4" --version 2>&1) || true
grep -qx 'Zuv4 [0-9.]*' <<<"$version" || { echo "FAIL: moved Zuv4 --version printed '$version'" >&2; failures=$((failures + 1)); }
help=$("${nowindow[@]}" "$work/moved/bin/Zuv4" --help 2>&1) || true
grep -q '^Usage: Zuv4' <<<"$help" || { echo "FAIL: moved Zuv4 --help printed '$help'" >&2; failures=$((failures + 1)); }
help=$("$work/moved/bin/hy3" --help 2>&1) || true
grep -q 'hy3 dump' <<<"$help" || { echo "FAIL: moved hy3 --help printed '$help'" >&2; failures=$((failures + 1)); }

if [ "$checked" -lt 5 ]; then
  echo "FAIL: only $checked ELF files found" >&2
  exit 1
fi
echo "$checked ELF files checked"
[ "$failures" -eq 0 ]
