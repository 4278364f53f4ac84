#!/usr/bin/env bash
# Makes the PCX files the reader's tests decode, each with what the tool that
# wrote it reads back from it (a binary PPM): ImageMagick (im_*) and netpbm
# (nb_*) are independent writers and readers of the format. Run it again to
# redraw them; the tests need neither tool.
#   apt-get install imagemagick netpbm
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Source drawings: odd widths, so lines are padded; shapes and gradients, so
# every colour index and every run length turns up.
convert -size 37x23 xc:white -fill black -draw "circle 18,11 18,2" \
        -draw "line 0,0 36,22" -draw "rectangle 2,16 9,21" -monochrome "$tmp/mono.png"
# ImageMagick writes one bit a pixel only for a two-colour picture read as such.
convert "$tmp/mono.png" "$tmp/mono.gif"
draw() {  # colours width height output
  convert -size "$2x$3" gradient:red-blue \( -size "$2x$3" gradient:yellow-black -rotate 90 \
          -resize "$2x$3!" \) -compose multiply -composite \
          -fill white -draw "rectangle 3,3 $(( $2 / 3 )),$(( $3 / 3 ))" \
          -fill "#00C000" -draw "circle $(( $2 / 2 )),$(( $3 / 2 )) $(( $2 / 2 )),$(( $3 / 5 ))" \
          +dither -colors "$1" "$4"
}
draw 4 45 21 "$tmp/c4.png"
draw 8 45 21 "$tmp/c8.png"
draw 16 53 31 "$tmp/c16.png"
draw 256 67 41 "$tmp/c256.png"
convert -size 29x17 gradient:red-blue -fill green -draw "line 0,16 28,0" "$tmp/rgb.png"

# ImageMagick: two colours (1 bit), 256 colours coded and plain, 24-bit.
convert "$tmp/mono.gif" im_mono.pcx
convert "$tmp/c16.png" -type palette -compress none im_plain.pcx
convert "$tmp/c256.png" -type palette im_256.pcx
convert "$tmp/rgb.png" -type truecolor im_24.pcx
for f in im_*.pcx; do convert "$f" -depth 8 "ppm:${f%.pcx}.ppm"; done
# ImageMagick reads (and writes) the bits of a two-colour file the other way
# round from its header's colours: 1 is black to it, white by the header and
# to netpbm. The reference for its two-colour file is netpbm's reading.
pcxtoppm im_mono.pcx > im_mono.ppm

# netpbm: packed pixels of 1, 2 and 4 bits, 1 bit in 2, 3 and 4 planes, 8 bits.
pngtopnm "$tmp/mono.png" | ppmtopcx -packed > nb_packed1.pcx
pngtopnm "$tmp/c4.png" | ppmtopcx -packed > nb_packed2.pcx
pngtopnm "$tmp/c16.png" | ppmtopcx -packed > nb_packed4.pcx
pngtopnm "$tmp/c4.png" | ppmtopcx -planes=2 > nb_planes2.pcx
pngtopnm "$tmp/c8.png" | ppmtopcx -planes=3 > nb_planes3.pcx
pngtopnm "$tmp/c16.png" | ppmtopcx -planes=4 > nb_planes4.pcx
pngtopnm "$tmp/c256.png" | ppmtopcx -8bit > nb_8bit.pcx
for f in nb_*.pcx; do pcxtoppm "$f" > "${f%.pcx}.ppm"; done
