#!/usr/bin/env bash
# Builds the Debian package varnel_VERSION_ARCH.deb and checks it with lintian.
#
#   bash scripts/package.sh [PRESET | --built BUILD_DIR]
#
# PRESET is the CMake preset to build (release when none is named); with
# --built, the build in BUILD_DIR is packaged as it is, without configuring
# or building it again (the tests package the build they test). The
# package goes to build/package/ (or $VARNEL_PACKAGE_DIR); its path is the
# last line printed. The version is the CMake project's. Maintainer and date
# come from the last commit ($VARNEL_MAINTAINER and $SOURCE_DATE_EPOCH
# override them), and every file carries that date, so the same tree gives
# the same package.
#
# Layout: the program folder as `cmake --install` lays it out, in
# /usr/lib/varnel; varnel, varnel-course and varnel-display-check on the PATH
# as links into it (the program finds its folder through /proc/self/exe, the
# link's target); the desktop component (menu entry, AppStream metadata,
# icons) under /usr/share.
#
# dpkg-deb rather than CPack: the program folder and the system's share/
# have two different prefixes, which CPack would only reach by moving every
# install rule to a configurable folder, and Debian's own tools (shlibdeps,
# gencontrol) compute the dependencies and the installed size just as they do
# for any Debian package.
set -euo pipefail
umask 022
cd "$(dirname "$0")/.."
source_dir=$PWD
if [[ "${1:-}" == --built ]]; then
  build_dir=$(realpath "${2:?package: --built needs the build folder}")
  preset=
else
  preset="${1:-release}"
  build_dir="$source_dir/build/$preset"
fi
out_dir="${VARNEL_PACKAGE_DIR:-$source_dir/build/package}"
program_dir=/usr/lib/varnel
commands=(varnel varnel-course varnel-display-check)

for tool in dpkg-deb dpkg-shlibdeps dpkg-gencontrol lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "package: $tool missing (bash scripts/deps.sh)" >&2; exit 1; }
done

if [[ -n "$preset" ]]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n "$version" ]] || { echo "package: no project version in $build_dir" >&2; exit 1; }
# Debian revision 1: the packaging is not a separate release of its own.
deb_version="$version-1"
if git rev-parse --git-dir >/dev/null 2>&1; then
  maintainer="${VARNEL_MAINTAINER:-$(git log -1 --format='%an <%ae>')}"
  export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
  origin="the source tree at commit $(git rev-parse --short HEAD)"
else
  [[ -n "${VARNEL_MAINTAINER:-}" ]] ||
    { echo "package: not a git checkout: name the maintainer in VARNEL_MAINTAINER" >&2; exit 1; }
  maintainer="$VARNEL_MAINTAINER"
  export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(date +%s)}"
  origin="a source tree outside git"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Laid out as Debian's tools expect: the template in debian/, the package's
# tree in debian/varnel.
src="$work/source"
root="$src/debian/varnel"

# The files; the binaries are stripped below, the build keeps its symbols
# for debugging.
cmake --install "$build_dir" --prefix "$root$program_dir" >/dev/null
cmake --install "$build_dir" --prefix "$root/usr" --component desktop >/dev/null
mkdir -p "$root/usr/bin"
for name in "${commands[@]}"; do
  [[ -x "$root$program_dir/$name" ]] || { echo "package: $name missing from $build_dir" >&2; exit 1; }
  ln -s "../lib/varnel/$name" "$root/usr/bin/$name"
done
tool_version=$("$root$program_dir/varnel-course" --version)
[[ "$tool_version" == "varnel-course $version" ]] ||
  { echo "package: varnel-course --version says \"$tool_version\", not $version" >&2; exit 1; }

# What Debian's policy asks of every package: the copyright file and the
# Debian changelog, compressed without a time stamp.
doc="$root/usr/share/doc/varnel"
mkdir -p "$doc"
sed "s/@YEAR@/$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y)/" scripts/package/copyright >"$doc/copyright"
cat >"$src/debian/changelog" <<EOF
varnel ($deb_version) unstable; urgency=medium

  * Built from $origin.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
EOF
gzip -9n <"$src/debian/changelog" >"$doc/changelog.Debian.gz"
mkdir -p "$root/usr/share/man/man1" "$root/usr/share/lintian/overrides"
for name in "${commands[@]}"; do
  gzip -9n <"scripts/package/man/$name.1" >"$root/usr/share/man/man1/$name.1.gz"
done
cp scripts/package/lintian-overrides "$root/usr/share/lintian/overrides/varnel"

# The control file: the template with the libraries the binaries link
# against (dpkg-shlibdeps reads the template from debian/ beside it) and the
# installed size (dpkg-gencontrol).
sed "s/@MAINTAINER@/$(sed 's/[\/&]/\\&/g' <<<"$maintainer")/" scripts/package/control \
  >"$src/debian/control"
binaries=()
while IFS= read -r -d '' file; do
  if head -c 4 "$file" | cmp -s - <(printf '\177ELF'); then binaries+=("$file"); fi
done < <(find "$root$program_dir" -type f -print0 | sort -z)
# Stripped as Debian's own packages are, without the compiler's notes.
strip --remove-section=.comment --remove-section=.note "${binaries[@]}"
mkdir -p "$root/DEBIAN"
(cd "$src" && dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}" &&
  dpkg-gencontrol -pvarnel -Pdebian/varnel -Tdebian/substvars)
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The desktop files as they will be installed, before the package is made.
for entry in "$root"/usr/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || true
  [[ -z "$out" ]] || { echo "package: $out" >&2; exit 1; }
done
appstreamcli validate-tree --no-net "$root"

mkdir -p "$out_dir"
arch=$(dpkg --print-architecture)
deb="$out_dir/varnel_${deb_version}_${arch}.deb"
dpkg-deb --build --root-owner-group "$root" "$deb" >/dev/null
echo "package: Depends: $(dpkg-deb -f "$deb" Depends)"
lintian --fail-on error "$deb"
echo "$deb"
