#!/bin/sh
# Installs the Debian packages a step needs, only when some are missing, and
# checks that the steps running Node have one recent enough. Exits non-zero,
# saying what to install, when either cannot be had here.
# Usage: scripts/deps.sh build|run|test|bench|package
set -eu
build="cmake g++ pkg-config libsqlite3-dev nlohmann-json3-dev libbrotli-dev libgtest-dev libgtk-3-dev libwebkit2gtk-4.1-dev python3"
run="$build xauth fonts-noto-color-emoji"
# Making the Debian package (dpkg-shlibdeps) and checking it; the test run checks it too.
pkgtools="dpkg-dev lintian appstream desktop-file-utils file"
package="$build $pkgtools xvfb xauth xdotool x11-utils"
test="$build $pkgtools fonts-noto-color-emoji sqlite3 xvfb xauth webkit2gtk-driver xdotool x11-utils imagemagick poppler-utils faketime"
bench="$test hyperfine clang libclang-rt-14-dev procps"
# The test runner's --test-concurrency came in Node 20.10, --test-force-exit in 20.14.
node_min=""
step=${1:-build}
case $step in
  build) want=$build ;; run) want=$run ;; package) want=$package ;;
  test) want=$test node_min=20.14 ;; bench) want=$bench node_min=20.14 ;;
  *) echo "usage: $0 build|run|test|bench|package" >&2; exit 2 ;;
esac

# node_recent MAJOR.MINOR: whether node is that version or newer and npm is
# there; says what to install when not.
node_recent() {
  found=$(node --version 2>/dev/null) || found="none"
  v=${found#v}; major=${v%%.*}; minor=${v#*.}; minor=${minor%%.*}
  case $major$minor in '' | *[!0-9]*) major=0 minor=0 ;; esac
  [ $((major * 1000 + minor)) -ge $((${1%.*} * 1000 + ${1#*.})) ] && command -v npm >/dev/null && return 0
  command -v npm >/dev/null || found="$found, npm: none"
  printf '%s\n' "deps.sh: $step needs Node.js $1 or newer, with npm (found node: $found)." \
    "Debian 12's own nodejs package is 18, too old. Install Node.js $1 or newer from" \
    "NodeSource's Debian packages (https://github.com/nodesource/distributions)" \
    "or from https://nodejs.org/en/download, then run this again." >&2
  return 1
}

status=0
[ -n "$node_min" ] && { node_recent "$node_min" || status=1; }

missing=""
for p in $want; do
  case $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) in
    *"ok installed") ;; *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit "$status"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  # Only a sudo that needs no password here: a prompt would hang an
  # unattended run, and a refusal says less than the command below.
  if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
    printf '%s\n' "deps.sh: these Debian packages are missing:$missing" \
      "Installing them needs root, and sudo is missing or asks for a password." \
      "Run as root, then run this again:" \
      "  apt-get update && apt-get install --no-install-recommends$missing" >&2
    exit 1
  fi
  SUDO=sudo
fi
echo "installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
exit "$status"
