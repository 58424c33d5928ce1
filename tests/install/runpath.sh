#!/usr/bin/env bash
# No binary of the project, in the build tree or installed, may look for
# libraries in the current folder or any other relative folder: every entry
# of every ELF file's RUNPATH and RPATH is an absolute folder or one relative
# to the binary itself ($ORIGIN). An empty entry, as a trailing ":" leaves,
# means the current folder to the dynamic loader.
#
#   runpath.sh BUILD_DIR
set -euo pipefail

build=$1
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

if [ "$checked" -lt 5 ]; then
  echo "FAIL: only $checked ELF files found" >&2
  exit 1
fi
echo "$checked ELF files checked"
[ "$failures" -eq 0 ]
