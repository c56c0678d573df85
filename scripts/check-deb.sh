#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg, checks that both programs are on the PATH
# and work, and that man finds their pages, then removes it again. Needs root.
source "$(dirname "$0")/common.sh"
cd "$root"
[[ $(id -u) == 0 ]] || fail "needs root to install the package"
if dpkg -s imggraybin >/dev/null 2>&1; then
  fail "imggraybin is installed already; remove it first (dpkg -r imggraybin)"
fi
deb=$(build_deb)

# Without dpkg-shlibdeps or file on the PATH, cpack stops with one line naming the tool, and
# writes no package without its dependencies.
for tool_package in dpkg-shlibdeps:dpkg-dev file:file; do
  tool=${tool_package%%:*}
  bin=$scratch/path-without-$tool
  mkdir "$bin"
  for program in /usr/bin/*; do
    [[ $(basename "$program") == "$tool" ]] || ln -s "$program" "$bin/"
  done
  rm -f build/package/imggraybin_*.deb
  if (cd build/package && PATH=$bin cpack -G DEB >"$scratch/cpack.log" 2>&1); then
    fail "cpack built a package without $tool"
  fi
  grep -qx "  imggraybin: $tool is missing (apt-get install ${tool_package#*:})" "$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; fail "cpack without $tool did not say so"; }
  compgen -G "build/package/imggraybin_*.deb" >/dev/null && fail "a package was left without $tool"
done
deb=$(build_deb)
dpkg -i "$deb" >/dev/null
trap 'dpkg -r imggraybin >/dev/null; rm -rf "$scratch"' EXIT
[[ $(command -v imggraybin) == /usr/bin/imggraybin ]] || fail "imggraybin is not on the PATH"
[[ $(command -v imggrayscene) == /usr/bin/imggrayscene ]] || fail "imggrayscene is not on the PATH"
expect_ten_files imggraybin
expect_render /usr/bin/imggrayscene
for program in imggraybin imggrayscene; do
  man -w "$program" >/dev/null || fail "man does not find $program(1)"
done
[[ -s /usr/share/doc/imggraybin/copyright ]] || fail "no /usr/share/doc/imggraybin/copyright"
echo "debian package: $(basename "$deb") installs imggraybin, imggrayscene and their pages"
