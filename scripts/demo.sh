#!/usr/bin/env bash
# Sets everything up, builds, and runs the install helper on a demo product
# folder built under a temporary directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
exec scripts/demo-update.sh build
