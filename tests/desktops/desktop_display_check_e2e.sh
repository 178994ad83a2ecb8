#!/usr/bin/env bash
# desktop_display_check_e2e.sh BUILD DESKTOP: varnel-display-check under a
# desktop (desktop_lib.sh names them) says where its stamps came from: the
# screen's times under a compositor whose X server shows frames on its
# refresh and tells when (Xwayland's Present extension) or the compositor
# tells natively (its presentation feedback), hand-over times where nothing
# tells; and from hand-over times it gives no verdict. Nothing
# here is timed: how exact the display is stays the check's own answer.
set -uo pipefail
source "$(dirname "$0")/../e2e/e2e_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"

DESKTOP_NAME=${2:?desktop}
CHECK="$E2E_BUILD_DIR/tools/display_check/varnel-display-check"
[[ -x $CHECK ]] || fail "no $CHECK"

start_desktop "$DESKTOP_NAME"

case $DESKTOP_NAME in
  weston | weston-wayland | sway | sway-wayland | mutter | mutter-wayland) want=screen ;;
  *) want=handover ;;
esac
out=$(timeout 120 "$CHECK" --seconds 2 --json 2>"$E2E_TMP/check.err")
status=$?
[[ $status == 0 || $status == 1 ]] ||
  fail "the check ended with $status: $(cat "$E2E_TMP/check.err")"
echo "check: $out"
# Without a render node OpenGL renders on the processor (natively on Wayland
# through EGL's software driver too): the processor's path is taken.
gpu=yes
compgen -G '/dev/dri/renderD*' >/dev/null || gpu=no
"$PY" - "$out" "$want" "$status" "$gpu" <<'PY' || fail "the check's report under $DESKTOP_NAME"
import json, sys
r, want, status = json.loads(sys.argv[1]), sys.argv[2], int(sys.argv[3])
if sys.argv[4] == "no":
    assert r["presentation"] == "software", r
assert r["presents"] >= 2, r
assert r["stamps"] == want, (want, r)
if want == "handover":
    assert r["verdict"].startswith("Cannot judge: "), r["verdict"]
    assert r["exact_timing"] is False and status == 1, r
else:
    assert not r["verdict"].startswith("Cannot judge"), r["verdict"]
    assert r["measured_refresh_hz"] > 0, r
    assert (status == 0) == r["exact_timing"], (status, r)
PY
echo "PASS"
