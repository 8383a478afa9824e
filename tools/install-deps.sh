#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need (Debian 12).
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev \
  dpf-source libsndfile1-dev libsmf-dev libcurl4-openssl-dev
# The editor and its artwork: drawn with Cairo, images through libpng and
# libjpeg-turbo, lettered in Roboto.
$SUDO apt-get install -y --no-install-recommends \
  libcairo2-dev libfreetype-dev libpng-dev libturbojpeg0-dev fonts-roboto fonts-roboto-unhinted
# The editor's window on X11 (Cairo's Xlib surface, XFixes for the pointer),
# and its tests: an Xvfb of their own, driven with XTest.
$SUDO apt-get install -y --no-install-recommends \
  libx11-dev libxext-dev libxfixes-dev libxtst-dev xvfb xauth
