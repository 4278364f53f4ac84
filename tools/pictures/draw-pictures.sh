#!/usr/bin/env bash
# Draws the station's help pictures: the connection set-ups a technician
# makes by hand, as 640 x 480 pictures in the 16 colours of the station's
# display (display type 5: one bit a pixel in four planes). Each picture is
# drawn by ImageMagick from its drawing file (*.mvg, ImageMagick's vector
# drawing language) and written as PCX by netpbm's ppmtopcx, then put into
# station/ beside the help files that show it.
#
#   apt-get install imagemagick netpbm
#   tools/pictures/draw-pictures.sh            # all of them
#   tools/pictures/draw-pictures.sh psconn     # one
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
station="$here/../../station"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The 16 colours of the display, in palette order.
palette=(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
         555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF)
args=()
for c in "${palette[@]}"; do args+=("xc:#$c"); done
convert "${args[@]}" +append "$tmp/palette.png"

font=DejaVu-Sans
[ -n "$(convert -list font 2>/dev/null | grep -i 'Font: DejaVu-Sans$')" ] || font=Helvetica

names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd "$here" && ls *.mvg | sed 's/\.mvg$//'))
for name in "${names[@]}"; do
  out="$station/$(echo "$name" | tr '[:lower:]' '[:upper:]').PCX"
  # No antialiasing: every pixel is one of the 16 colours.
  convert -size 640x480 xc:white +antialias -font "$font" -draw "$(grep -v "^#" "$here/$name.mvg")" \
          +dither -remap "$tmp/palette.png" -type palette "$tmp/$name.png"
  pngtopnm "$tmp/$name.png" | ppmtopcx -planes=4 > "$out" 2>/dev/null
  echo "drew $out"
done
