#!/usr/bin/env bash
# Debian's own checks: lintian on the freshly built package, and mandoc's lint on the manual
# page. Fails on anything lintian prints by default (errors, warnings) and on mandoc warnings.
source "$(dirname "$0")/common.sh"
cd "$root"
need lintian mandoc
deb=$(build_deb)
status=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 || status=$?
# lintian says this of every run as root, CI's included; it is not about the package.
findings=$(grep -vx 'running with root privileges is not recommended!' "$scratch/lintian.txt" || true)
[[ $status == 0 && -z $findings ]] ||
  { echo "$findings"; fail "lintian reports on $(basename "$deb") (exit status $status)"; }
mandoc -T lint -W warning man/imggraybin.1 || fail "mandoc found problems in man/imggraybin.1"
echo "lintian: $(basename "$deb") clean; mandoc: man/imggraybin.1 clean"
