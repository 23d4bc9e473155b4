#!/usr/bin/env bash
# Sets everything up, builds, renders the kit's imaging into PNG files (and
# prints their paths), and runs the install helper on a demo product folder
# built under a temporary directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the two programs the demo runs, not the tests and benchmarks.
cmake --build build -j"$(nproc)" --target imaging_demo installhelper_test_build >/dev/null
pictures="$PWD/build/demo-pictures"
mkdir -p "$pictures"
# ImageMagick's built-in photograph of a rose, and its wizard picture at half size.
convert rose: "PNG32:$pictures/rose.png"
convert wizard: -resize 50% "PNG32:$pictures/wizard.png"
echo "== imaging: pictures rendered by the kit"
if [ -x build/demo/imaging_demo ]; then
  build/demo/imaging_demo "$pictures" "$pictures/rose.png" "$pictures/wizard.png"
else
  echo "(built without the graphics runtime: nothing rendered)"
fi

exec scripts/demo-update.sh build
