#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Skips apt-get entirely when everything is already present.
set -euo pipefail

packages=(
  cmake g++ pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libcairo2-dev libpango1.0-dev libpoppler-glib-dev libpoppler-cpp-dev
  libpugixml-dev libmagic-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev
  libicu-dev libboost-dev fonts-dejavu-core
  liburiparser-dev libglib2.0-dev
  python3-pil imagemagick
  file rsync strace
  dpkg-dev lintian
  poppler-utils icnsutils mupdf-tools
)

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  log=$(mktemp)
  if ! { $sudo apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "setup: apt-get failed" >&2
    exit 1
  fi
  rm -f "$log"
fi
