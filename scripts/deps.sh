#!/bin/bash
# Installs the Debian packages the emulator needs (as root), or prints the
# apt-get line to run. Usage: scripts/deps.sh run|test
set -e
RUN_PKGS="cmake ninja-build g++ pkg-config libfltk1.3-dev portaudio19-dev libasound2-dev libsdl2-dev mpg123"
TEST_PKGS="$RUN_PKGS libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool x11-apps"
case "$1" in
  run) PKGS="$RUN_PKGS" ;;
  test) PKGS="$TEST_PKGS" ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
MISSING=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || MISSING="$MISSING $p"
done
[ -z "$MISSING" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$MISSING"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $MISSING
else
  echo "Missing Debian packages. Run as root:" >&2
  echo "  apt-get install -y$MISSING" >&2
  exit 1
fi
