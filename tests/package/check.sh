#!/bin/sh
# Checks a Debian package of the program: its fields and contents, the menu
# entry, the software-centre metadata and lintian; then starts the program
# unpacked from it under Xvfb on an empty data folder.
#
#   tests/package/check.sh PACKAGE.deb
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
deb=$(realpath "$1")
id=com.brindlewick.invoice
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bw-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package: FAILED: $*" >&2; exit 1; }

# The fields the changelog names must be the package's own.
field() { dpkg-deb -f "$deb" "$1"; }
changes() { dpkg-parsechangelog -l "$repo/packaging/changelog" -S "$1"; }
name=$(field Package)
[ "$name" = "$(changes Source)" ] || fail "package $name, the changelog names $(changes Source)"
[ "$(field Version)" = "$(changes Version)" ] ||
  fail "version $(field Version), the changelog's newest is $(changes Version)"
[ "$(field Maintainer)" = "$(changes Maintainer)" ] ||
  fail "maintainer $(field Maintainer), the changelog's is $(changes Maintainer)"
# Found by dpkg-shlibdeps from what the program links.
depends=$(field Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libbrotli1; do
  echo "$depends" | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for path in usr/bin/brindlewick-invoice \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/$id.png usr/share/icons/hicolor/128x128/apps/$id.png \
    usr/share/icons/hicolor/256x256/apps/$id.png \
    usr/share/doc/$name/copyright usr/share/doc/$name/changelog.gz; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done
file -b "$root/usr/bin/brindlewick-invoice" | grep -q '^ELF .* executable' ||
  fail "/usr/bin/brindlewick-invoice is not an executable program"

desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
  fail "desktop-file-validate refused the menu entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$scratch/appstream" ||
  { cat "$scratch/appstream" >&2; fail "appstreamcli refused the metadata"; }
# Errors fail; warnings are printed for the reader.
lintian --fail-on error "$deb" 2>"$scratch/lintian" ||
  { grep -v 'running with root' "$scratch/lintian" >&2; fail "lintian found errors"; }

mkdir "$scratch/data"
xvfb-run -a -s "-screen 0 1280x900x24" "$here/first_start.sh" "$root" "$scratch/data" ||
  fail "the unpacked program did not start as it should"
echo "package: $(basename "$deb") checked"
