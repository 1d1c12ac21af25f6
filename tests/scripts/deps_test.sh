#!/bin/sh
# scripts/deps.sh against stand-ins for node, npm, id, sudo, dpkg-query and
# apt-get on an otherwise empty PATH: which Node it accepts, whether it
# installs and how, and what it says when it cannot. Nothing is installed.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# fake NAME BODY: a stand-in command in $work/bin that logs its call.
fake() {
  printf '#!/bin/sh\necho "%s $*" >>"%s/log"\n%s\n' "$1" "$work" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

# stand_ins NODE UID SUDO MISSING: a fresh $work/bin and an empty log. NODE
# is what node --version prints (- for no node); SUDO is - (none), asks
# (refuses without a password) or works; MISSING is the one package
# dpkg-query does not know (- for none).
stand_ins() {
  rm -rf "$work/bin" && mkdir "$work/bin" && : >"$work/log"
  fake id "echo $2"
  fake dpkg-query 'for p; do :; done; [ "$p" = '"$4"' ] && exit 1; printf "install ok installed"'
  fake apt-get ''
  [ "$1" = - ] || { fake node "echo $1"; fake npm ''; }
  case $3 in asks) fake sudo 'exit 1' ;; works) fake sudo '[ "$1" = -n ] && shift; "$@"' ;; esac
}

# Fields: step, node, uid, sudo, missing (as for stand_ins), exit code, a
# line of the output and a line of the calls' log (- for no apt-get call).
while IFS='|' read -r step node uid sudo missing rc said called; do
  stand_ins "$node" "$uid" "$sudo" "$missing"
  got=0
  PATH=$work/bin /bin/sh "$repo/scripts/deps.sh" "$step" >"$work/out" 2>&1 || got=$?
  what=" $step, node $node, uid $uid, sudo $sudo, missing $missing"
  if [ "$got" != "$rc" ]; then
    echo "FAIL$what: exit code $got, not $rc"; cat "$work/out"; fail=1
  elif [ "$said" != - ] && ! grep -qF -- "$said" "$work/out"; then
    echo "FAIL$what: no \"$said\" in:"; cat "$work/out"; fail=1
  elif [ "$called" = - ] && grep -q apt-get "$work/log"; then
    echo "FAIL$what: apt-get was called:"; cat "$work/log"; fail=1
  elif [ "$called" != - ] && ! grep -qxF -- "$called" "$work/log"; then
    echo "FAIL$what: no \"$called\" in the calls:"; cat "$work/log"; fail=1
  else
    echo "ok$what"
  fi
done <<'EOF'
test|v18.19.0|1000|-|-|1|needs Node.js 20.14 or newer|-
test|-|1000|-|-|1|needs Node.js 20.14 or newer|-
bench|v9.11.0|1000|-|-|1|needs Node.js 20.14 or newer|-
test|v20.13.1|1000|-|-|1|needs Node.js 20.14 or newer|-
test|v20.14.0|1000|-|-|0|-|-
bench|v22.3.0|1000|-|-|0|-|-
build|-|1000|-|-|0|-|-
build|-|1000|-|cmake|1|  apt-get update && apt-get install --no-install-recommends cmake|-
build|-|1000|asks|cmake|1|  apt-get update && apt-get install --no-install-recommends cmake|-
build|-|1000|works|cmake|0|installing: cmake|sudo apt-get install -y -qq --no-install-recommends cmake
build|-|0|-|cmake|0|installing: cmake|apt-get install -y -qq --no-install-recommends cmake
test|v18.19.0|0|-|xvfb|1|needs Node.js 20.14 or newer|apt-get install -y -qq --no-install-recommends xvfb
EOF

# scripts/test runs node right after deps.sh: a refused Node runs nothing.
stand_ins v18.19.0 1000 - -
ln -s "$(command -v dirname)" "$work/bin/dirname"
if PATH=$work/bin /bin/sh "$repo/scripts/test" >"$work/out" 2>&1 ||
    grep '^node ' "$work/log" | grep -qvx 'node --version' || ! grep -q 'needs Node.js 20.14' "$work/out"; then
  echo "FAIL scripts/test with node v18.19.0:"; cat "$work/out" "$work/log"; fail=1
else
  echo "ok scripts/test with node v18.19.0 stops before running node"
fi
exit "$fail"
