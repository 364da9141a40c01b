#!/bin/sh
# Renders the program's icon and picture from their SVG sources in src/about/resources
# into the PNGs that the About window's resources hold. Needs ImageMagick's convert.
# Run from anywhere; rerun after editing tovrik.svg or picture.svg and commit the PNGs.
set -eu

dir="$(cd "$(dirname "$0")/../src/about/resources" && pwd)"

# -strip and the excluded chunks keep the output free of time stamps, so an unchanged
# SVG gives a byte-identical PNG.
render() {
  convert -background none "$dir/$1" -strip -define png:exclude-chunks=date,time "$2:$dir/$3"
}

render tovrik.svg PNG32 tovrik.png    # icon, 256 x 256, transparent corners
render picture.svg PNG24 picture.png  # picture, 300 x 169, opaque

identify -format '%f %wx%h\n' "$dir/tovrik.png" "$dir/picture.png"
