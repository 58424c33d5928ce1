#!/usr/bin/env bash
# Renders the icons' PNG sizes for the hicolor theme from the SVGs beside
# this script (the simulator's and the route editor's). The PNGs are kept in the repository; run this again only after
# changing the SVG (needs rsvg-convert from librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in io.github.zuv4.Zuv4.svg io.github.zuv4.Zuv4Editor.svg; do
  for size in 16 22 24 32 48 64 128 256 512; do
    out=hicolor/${size}x${size}/apps
    mkdir -p "$out"
    rsvg-convert --width "$size" --height "$size" "$svg" --output "$out/${svg%.svg}.png"
  done
done
