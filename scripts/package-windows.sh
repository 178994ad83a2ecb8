#!/usr/bin/env bash
# Builds the Windows program's installer varnel-VERSION-setup.exe and its
# portable copy varnel-VERSION-windows.zip.
#
#   bash scripts/package-windows.sh [--built BUILD_DIR]
#
# Without --built, the windows preset is built first (scripts/build.sh);
# with it, the Windows build in BUILD_DIR is packaged as it is (the tests
# package the build they test). Both files go to build/windows-package/ (or
# $VARNEL_PACKAGE_DIR); their paths are the last two lines printed, the
# installer's first. The version is the CMake project's.
#
# Both hold the program folder as the build lays it out (what
# scripts/build.sh puts in build/windows/program), laid out afresh here so
# that what a run of the program there left beside it (its settings, courses
# and log) is not shipped; the programs stripped of their debugging symbols.
# The zip holds it in a folder varnel-VERSION; the installer (NSIS, from
# scripts/package/setup.nsi) puts it into Program Files and adds the marker
# that makes it an installed copy.
set -euo pipefail
umask 022
cd "$(dirname "$0")/.."
source_dir=$PWD
if [[ "${1:-}" == --built ]]; then
  build_dir=$(realpath "${2:?package-windows: --built needs the build folder}")
else
  bash scripts/build.sh windows
  build_dir="$source_dir/build/windows"
fi
out_dir="${VARNEL_PACKAGE_DIR:-$source_dir/build/windows-package}"

for tool in makensis x86_64-w64-mingw32-strip python3; do
  command -v "$tool" >/dev/null || { echo "package-windows: $tool missing (bash scripts/deps.sh)" >&2; exit 1; }
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "package-windows: no project version x.y.z in $build_dir (\"$version\")" >&2; exit 1; }
icon=$(sed -n 's/^VARNEL_ICON_FILE:INTERNAL=//p' "$build_dir/CMakeCache.txt")
[[ -f "$icon" ]] || { echo "package-windows: no icon in $build_dir (not a Windows build?)" >&2; exit 1; }
# The marker's name as the program looks for it.
marker=$(sed -n 's/^inline constexpr const char\* kInstalledMarker = "\(.*\)";$/\1/p' platform/program_folders.h)
[[ -n "$marker" ]] || { echo "package-windows: no kInstalledMarker in platform/program_folders.h" >&2; exit 1; }
if git rev-parse --git-dir >/dev/null 2>&1; then
  export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
else
  export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(date +%s)}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name="varnel-$version"
program="$work/$name"
cmake --install "$build_dir" --prefix "$program" >/dev/null
for exe in varnel.exe varnel-course.exe varnel-display-check.exe; do
  [[ -f "$program/$exe" ]] || { echo "package-windows: $exe missing from $build_dir" >&2; exit 1; }
done
find "$program" -type f -name '*.exe' -exec x86_64-w64-mingw32-strip {} +
find "$program" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# What the installer puts in and takes out, file by file: an uninstaller
# that removed the whole folder would take whatever else lies there with it.
# NSIS strings: $ is doubled, folders use backslashes.
nsis() { local text=${1//\$/\$\$}; echo "${text//\//\\}"; }
files="$work/files.nsh"
unfiles="$work/unfiles.nsh"
: >"$files"
: >"$unfiles"
while IFS= read -r -d '' dir; do
  rel=${dir#"$program"}
  echo "SetOutPath \"\$INSTDIR$(nsis "$rel")\"" >>"$files"
  while IFS= read -r -d '' file; do
    echo "File \"${file//\$/\$\$}\"" >>"$files"
    echo "Delete \"\$INSTDIR$(nsis "${file#"$program"}")\"" >>"$unfiles"
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
done < <(find "$program" -type d -print0 | sort -z)
# Folders deepest first, each removed only once it is empty.
while IFS= read -r -d '' dir; do
  echo "RMDir \"\$INSTDIR$(nsis "${dir#"$program"}")\"" >>"$unfiles"
done < <(find "$program" -mindepth 1 -type d -print0 | sort -rz)
size_kb=$(du -sk --apparent-size "$program" | cut -f1)

mkdir -p "$out_dir"
setup="$out_dir/$name-setup.exe"
zip="$out_dir/$name-windows.zip"
rm -f "$setup" "$zip"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DOUTFILE="$setup" -DICON="$icon" \
  -DFILES="$files" -DUNFILES="$unfiles" -DSIZE_KB="$size_kb" -DMARKER="$marker" \
  scripts/package/setup.nsi

# The zip by Python's zipfile: every entry dated from the same moment (as
# the Debian package is), in a fixed order, so the same tree gives the same
# zip.
python3 - "$work" "$name" "$zip" <<'EOF'
import os, sys, time, zipfile
root, name, out = sys.argv[1:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk(os.path.join(root, name)):
        dirs.sort()
        rel = os.path.relpath(folder, root)
        entry = zipfile.ZipInfo(rel + "/", stamp)
        entry.external_attr = (0o40755 << 16) | 0x10
        z.writestr(entry, b"")
        for f in sorted(files):
            entry = zipfile.ZipInfo(f"{rel}/{f}", stamp)
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, f), "rb") as data:
                z.writestr(entry, data.read(), compresslevel=9)
EOF
echo "$setup"
echo "$zip"
