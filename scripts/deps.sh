#!/bin/sh
# Installs the Debian packages a step needs, only when some are missing.
# Usage: scripts/deps.sh build|run|test|bench|package
set -eu
build="cmake g++ pkg-config libsqlite3-dev nlohmann-json3-dev libbrotli-dev libgtest-dev libgtk-3-dev libwebkit2gtk-4.1-dev python3"
run="$build xauth fonts-noto-color-emoji"
# Making the Debian package (dpkg-shlibdeps) and checking it; the test run checks it too.
pkgtools="dpkg-dev lintian appstream desktop-file-utils file"
package="$build $pkgtools xvfb xauth xdotool x11-utils"
test="$build $pkgtools fonts-noto-color-emoji sqlite3 xvfb xauth webkit2gtk-driver xdotool x11-utils imagemagick poppler-utils faketime nodejs npm"
bench="$test hyperfine clang libclang-rt-14-dev procps"
case "${1:-build}" in
  build) want=$build ;; run) want=$run ;; test) want=$test ;; bench) want=$bench ;;
  package) want=$package ;;
  *) echo "usage: $0 build|run|test|bench|package" >&2; exit 2 ;;
esac
missing=""
for p in $want; do
  # node and npm may come from outside Debian's packages; a working binary is enough.
  case $p in nodejs) command -v node >/dev/null && continue ;; npm) command -v npm >/dev/null && continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing" >&2
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
