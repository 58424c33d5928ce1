#!/bin/bash
# layers.sh SOURCE_DIR: fails when a folder includes a header of a folder
# above it. Each rule is "FOLDER FORBIDDEN...": no source under FOLDER may
# include a header under any FORBIDDEN folder. The windows of a core folder
# (its ui/ folder) sit above the core and are not held to its rule.
set -u
cd "$1" || exit 2
rules=(
  # the core: file formats, settings, sound, speech, GTFS, the link
  "platform app/ editor/ tools/ controls/ settings/ media/ fare/ gtfs/ simlink/"
  "fare app/ editor/ tools/ controls/ gtfs/"
  "settings app/ editor/ tools/ controls/ gtfs/"
  "media app/ editor/ tools/ controls/ gtfs/"
  "gtfs app/ editor/ tools/ controls/"
  "simlink app/ editor/ tools/ controls/"
  "web app/ editor/ tools/ controls/"
  # the console's logic sits below every window
  "app/logic app/ editor/ tools/ controls/"
  # the simulator talks to the editor through the link alone
  "app editor/ tools/"
  "editor tools/ app/"
)
status=0
for rule in "${rules[@]}"; do
  read -r folder forbidden <<<"$rule"
  for f in $forbidden; do
    exclude=(--exclude-dir=ui)
    case $folder in app | editor) exclude=() ;; esac
    hits=$(grep -rnE "^#include \"$f" "$folder" "${exclude[@]}" --include='*.cpp' --include='*.h' 2>/dev/null |
           grep -vE "^$folder/[^:]*:[0-9]+:#include \"$folder/" || true)
    if [ -n "$hits" ]; then
      echo "$folder must not include $f:"
      echo "$hits"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "${#rules[@]} folders include only what lies below them"
exit $status
