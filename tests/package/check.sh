#!/bin/sh
# Checks a Debian package that scripts/package made from this checkout: its
# fields and contents, the program's hardening, the manual page, the menu
# entry, the software-centre metadata and lintian; that the package made
# again in another build folder has the same bytes; then starts the program
# unpacked from it under Xvfb on an empty data folder.
#
#   tests/package/check.sh PACKAGE.deb
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
id=com.brindlewick.invoice
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bw-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package: FAILED: $*" >&2; exit 1; }
# A copy: making the package again may replace the file given.
deb=$scratch/$(basename "$1")
cp "$1" "$deb"

# The fields the changelog names must be the package's own.
field() { dpkg-deb -f "$deb" "$1"; }
changes() { dpkg-parsechangelog -l "$repo/packaging/changelog" -S "$1"; }
name=$(field Package)
[ "$name" = "$(changes Source)" ] || fail "package $name, the changelog names $(changes Source)"
[ "$(field Version)" = "$(changes Version)" ] ||
  fail "version $(field Version), the changelog's newest is $(changes Version)"
[ "$(field Maintainer)" = "$(changes Maintainer)" ] ||
  fail "maintainer $(field Maintainer), the changelog's is $(changes Maintainer)"
[ "$(field Recommends)" = fonts-noto-color-emoji ] ||
  fail "Recommends is '$(field Recommends)', not the emoji font the page draws with"
# Found by dpkg-shlibdeps from what the program links.
depends=$(field Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libbrotli1; do
  echo "$depends" | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
icons=usr/share/icons/hicolor
for path in usr/bin/brindlewick-invoice usr/share/man/man1/brindlewick-invoice.1.gz \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    $icons/32x32/apps/$id.png $icons/48x48/apps/$id.png $icons/64x64/apps/$id.png \
    $icons/128x128/apps/$id.png $icons/256x256/apps/$id.png \
    usr/share/doc/$name/copyright usr/share/doc/$name/changelog.gz; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done

# The program: hardened as Debian builds, stripped as Debian strips, and
# free of the folders it was built in.
program=$root/usr/bin/brindlewick-invoice
file -b "$program" | grep -q '^ELF .* executable' ||
  fail "/usr/bin/brindlewick-invoice is not an executable program"
readelf -d "$program" >"$scratch/dynamic"
readelf -lSW "$program" >"$scratch/layout"
nm -D "$program" >"$scratch/symbols"
while read -r facts pattern what; do
  grep -Eq "$pattern" "$scratch/$facts" || fail "the program lacks $what"
done <<'EOF'
dynamic \(FLAGS\).*BIND_NOW       immediate binding (-z now)
dynamic \(FLAGS_1\).*PIE          position independence (PIE)
layout  GNU_RELRO                 a read-only relocation segment (-z relro)
symbols [[:space:]]U[[:space:]]__[a-z0-9_]+_chk@   fortified calls (_FORTIFY_SOURCE)
symbols [[:space:]]U[[:space:]]__stack_chk_fail@   the stack protector
EOF
! grep -q '\.comment' "$scratch/layout" || fail "the program keeps its .comment section"
! grep -qF "$repo" "$program" || fail "the program names the folder it was built in, $repo"

# The manual page renders without a warning and has a NAME line for whatis.
page=$root/usr/share/man/man1/brindlewick-invoice.1.gz
zcat "$page" | groff -man -Tutf8 -ww -z 2>"$scratch/groff"
[ ! -s "$scratch/groff" ] || { cat "$scratch/groff" >&2; fail "the manual page renders with warnings"; }
lexgrog "$page" | grep -q 'brindlewick-invoice - ' || fail "the manual page has no NAME line"

desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the menu entry"
grep -qx 'StartupNotify=true' "$desktop" || fail "the menu entry has no StartupNotify=true"
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
# Pedantic: a note of any level fails.
appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/appstream" 2>&1 &&
  ! grep -Eq '^[EWIP]: ' "$scratch/appstream" ||
  { cat "$scratch/appstream" >&2; fail "appstreamcli has notes on the metadata"; }
"$here/metainfo.py" "$root" "$id" "$(changes Version)" "$(changes Date)" ||
  fail "the metadata does not match the package and the changelog"

# Errors, warnings and the hardening and strip tags fail; the rest is shown.
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 &&
  ! grep -Eq 'hardening-|binary-has-unneeded-section' "$scratch/lintian" ||
  { grep -v 'running with root' "$scratch/lintian" >&2; fail "lintian found faults"; }
grep -v 'running with root' "$scratch/lintian" | sed 's/^/lintian: /'

# The same sources make the same bytes, in a build folder of another name
# and under another umask.
again=$repo/build/package-again
(umask 077 && BW_PACKAGE_DIR=$again "$repo/scripts/package") >"$scratch/again.log" 2>&1 ||
  { cat "$scratch/again.log" >&2; fail "the package could not be made again in $again"; }
second=$(tail -n 1 "$scratch/again.log")
if ! cmp -s "$deb" "$second"; then
  # What differs: the files' modes, sizes and times, then their contents.
  dpkg-deb -c "$deb" >"$scratch/first.list"
  dpkg-deb -c "$second" >"$scratch/again.list"
  dpkg-deb -x "$second" "$scratch/again"
  { diff "$scratch/first.list" "$scratch/again.list"; diff -r "$root" "$scratch/again"; } >&2 || true
  fail "the package made again in $again differs from $(basename "$deb")"
fi

mkdir "$scratch/data"
xvfb-run -a -s "-screen 0 1280x900x24" "$here/first_start.sh" "$root" "$scratch/data" ||
  fail "the unpacked program did not start as it should"
echo "package: $(basename "$deb") checked"
