#!/usr/bin/env bash
# The menu entry, the AppStream metadata and the icon as a package installs
# them: the distributions' validators accept them, the metadata finds its
# desktop entry by name, every icon size is there at its size, the icon
# script draws the same bytes again, and the SVG icon looks like the PNGs.
#   desktop_files_test.sh SOURCE_DIR BUILD_DIR CMAKE PYTHON
# Exits 77 (skipped) without the validators.
set -euo pipefail
source_dir="$1" build_dir="$2" cmake="$3" python="$4"
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed (scripts/deps.sh)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# desktop-file-validate exits 0 on warnings; any message counts.
out=$(desktop-file-validate "$source_dir/assets/desktop/varnel.desktop" 2>&1) || true
[[ -z "$out" ]] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$source_dir/assets/desktop/varnel.metainfo.xml" ||
  fail "appstreamcli validate"

# The installed tree: validate-tree also checks that the metadata's file is
# named by its id and that its launchable desktop entry is there.
root="$work/root"
"$cmake" --install "$build_dir" --component desktop --prefix "$root/usr" >/dev/null
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
[[ -f "$root/usr/share/icons/hicolor/scalable/apps/varnel.svg" ]] || fail "no scalable icon"

"$python" "$source_dir/assets/icon/make_icon.py" "$work/again"
"$python" - "$root/usr/share/icons/hicolor" "$work/again" <<'PY' || fail "icons"
import os, sys
from PIL import Image
theme, again = sys.argv[1:]
for size in (16, 32, 48, 64, 128, 256):
    path = os.path.join(theme, f"{size}x{size}", "apps", "varnel.png")
    with Image.open(path) as icon:
        if icon.size != (size, size) or icon.mode != "RGBA":
            sys.exit(f"{path}: {icon.size} {icon.mode}, want ({size}, {size}) RGBA")
        # Transparent corners: the tile is a rounded square, not the whole square.
        if icon.getpixel((0, 0))[3] != 0:
            sys.exit(f"{path}: the corner is not transparent")
    with open(path, "rb") as a, open(os.path.join(again, f"varnel-{size}.png"), "rb") as b:
        if a.read() != b.read():
            sys.exit(f"{path}: a second drawing gave other bytes")
PY

# The SVG drawn at 256 pixels matches the PNG but for edge smoothing; the
# same SVG without its emblem must not, or the comparison proves nothing.
if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert not installed: SVG comparison skipped"
  exit 0
fi
differs() {  # SVG: the share of pixels where it and the 256 PNG differ much
  rsvg-convert -w 256 -h 256 "$1" -o "$work/svg.png"
  "$python" - "$work/svg.png" "$root/usr/share/icons/hicolor/256x256/apps/varnel.png" <<'PY'
import sys
from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGBA") for p in sys.argv[1:])
bands = ImageChops.difference(a, b).split()
most = bands[0]
for band in bands[1:]:
    most = ImageChops.lighter(most, band)
far = sum(most.point(lambda v: 1 if v > 40 else 0).getdata())
print(f"{far / (256 * 256):.4f}")
PY
}
svg="$root/usr/share/icons/hicolor/scalable/apps/varnel.svg"
share=$(differs "$svg")
awk -v s="$share" 'BEGIN { exit !(s < 0.05) }' || fail "SVG and PNG differ at $share of the pixels"
grep -v '<circle' "$svg" >"$work/no-emblem.svg"
share=$(differs "$work/no-emblem.svg")
awk -v s="$share" 'BEGIN { exit !(s >= 0.05) }' || fail "an SVG without its emblem passed ($share)"
echo "desktop files: all checks passed"
