#!/usr/bin/env bash
# Builds the Debian packages, installs them with dpkg, checks that both programs are on the PATH
# and work, that man finds their pages and that Debian's Python 3 imports the module and renders,
# then removes them again. Needs root. The package compiles through the cache the install check's
# release build fills (compile_cached).
source "$(dirname "$0")/common.sh"
cd "$root"
compile_cached
[[ $(id -u) == 0 ]] || fail "needs root to install the package"
for package in "${packages[@]}"; do
  if dpkg -s "$package" >/dev/null 2>&1; then
    fail "$package is installed already; remove it first (dpkg -r $package)"
  fi
done
mapfile -t debs < <(build_deb)
((${#debs[@]} == ${#packages[@]})) || fail "the deb workflow did not build its packages"

# Without dpkg-shlibdeps or file on the PATH, cpack stops with one line naming the tool, and
# writes no package without its dependencies.
for tool_package in dpkg-shlibdeps:dpkg-dev file:file; do
  tool=${tool_package%%:*}
  bin=$scratch/path-without-$tool
  mkdir "$bin"
  ln -s /usr/bin/* "$bin/"
  rm "$bin/$tool"
  remove_debs
  if (cd build/package && PATH=$bin cpack -G DEB >"$scratch/cpack.log" 2>&1); then
    fail "cpack built a package without $tool"
  fi
  grep -qx "  imggraybin: $tool is missing (apt-get install ${tool_package#*:})" "$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; fail "cpack without $tool did not say so"; }
  compgen -G "build/package/*.deb" >/dev/null && fail "a package was left without $tool"
done
mapfile -t debs < <(build_deb)
((${#debs[@]} == ${#packages[@]})) || fail "the deb workflow did not build its packages"
dpkg -i "${debs[@]}" >/dev/null
trap 'dpkg -r "${packages[@]}" >/dev/null; rm -rf "$scratch"' EXIT
[[ $(command -v imggraybin) == /usr/bin/imggraybin ]] || fail "imggraybin is not on the PATH"
[[ $(command -v imggrayscene) == /usr/bin/imggrayscene ]] || fail "imggrayscene is not on the PATH"
expect_ten_files imggraybin
expect_render /usr/bin/imggrayscene
for program in imggraybin imggrayscene; do
  man -w "$program" >/dev/null || fail "man does not find $program(1)"
done
for package in "${packages[@]}"; do
  [[ -s /usr/share/doc/$package/copyright ]] || fail "no /usr/share/doc/$package/copyright"
done
# Debian's Python 3, from a folder that holds no module of that name.
(cd / && /usr/bin/python3 -c '
import imggrayscene
take = imggrayscene.render(frames=(21, 25))
assert take.frames.shape == (5, 120, 160), take.frames.shape
assert imggrayscene.__file__.startswith("/usr/lib/python3/dist-packages/"), imggrayscene.__file__
') || fail "the installed Python module does not render"
echo "debian package: $(basename "${debs[0]}") installs imggraybin, imggrayscene and their pages, $(basename "${debs[1]}") the Python module"
