#!/usr/bin/env bash
# Installs the Debian packages that building and testing Redoubt need, only those missing.
# Safe to run again; runs as root (or through sudo) on a fresh Debian 12 machine.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3 ccache
  clang libclang-rt-14-dev              # fuzz targets (libFuzzer)
  libluajit-5.1-dev luajit              # the Lua runtime and a reference interpreter for benchmarks
  zlib1g-dev libssl-dev openssl gzip    # gzip streams, ciphers and digests (and the tools tests compare with)
  nlohmann-json3-dev libcli11-dev
  libcurl4-openssl-dev curl             # web requests and the blocking HTTP client
  libpng-dev libjpeg-dev                # picture decoding
  libfreetype-dev libharfbuzz-dev libunibreak-dev  # fonts, text shaping, line breaking
  fonts-dejavu-core fonts-wqy-microhei  # the fonts of the text tests and the demo
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx-light                           # real HTTP server for download tests
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri  # GLES 3 through EGL; Mesa's software rasteriser headless
  libsdl2-dev                           # the desktop window, its input and its audio device
  libqrencode-dev zbar-tools            # QR codes, and the decoder tests check them with
  libstb-dev                            # Ogg Vorbis decoding (stb_vorbis)
  libvorbis-dev libogg-dev              # tests encode their Ogg Vorbis clips
  libimgui-dev                          # the immediate-mode GUI (testers' overlays, the GM lock)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
