#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from the SVG beside this
# script. The PNGs are kept in the repository; run this again only after
# changing the SVG (needs rsvg-convert from librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
svg=io.github.zuv4.Zuv4.svg
for size in 16 22 24 32 48 64 128 256 512; do
  out=hicolor/${size}x${size}/apps
  mkdir -p "$out"
  rsvg-convert --width "$size" --height "$size" "$svg" --output "$out/io.github.zuv4.Zuv4.png"
done
