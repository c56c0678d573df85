#!/usr/bin/env bash
# Debian's own checks: lintian on the freshly built packages, and mandoc's lint on the manual
# page. Fails on anything lintian prints by default (errors, warnings) and on mandoc warnings.
source "$(dirname "$0")/common.sh"
cd "$root"
need lintian mandoc
mapfile -t debs < <(build_deb)
((${#debs[@]} == ${#packages[@]})) || fail "the deb workflow did not build its packages"
status=0
lintian --fail-on error,warning "${debs[@]}" >"$scratch/lintian.txt" 2>&1 || status=$?
# lintian says this of every run as root, CI's included; it is not about the package.
findings=$(grep -vx 'running with root privileges is not recommended!' "$scratch/lintian.txt" || true)
[[ $status == 0 && -z $findings ]] ||
  { echo "$findings"; fail "lintian reports on the packages (exit status $status)"; }
# The pages as installed, their version filled in.
for page in build/package/imggraybin.1 build/package/imggrayscene.1; do
  mandoc -T lint -W warning "$page" || fail "mandoc found problems in $page"
done
echo "lintian: $(basename -a "${debs[@]}" | paste -sd ' ') clean; mandoc: both manual pages clean"
