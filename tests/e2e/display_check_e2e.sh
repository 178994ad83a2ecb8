#!/usr/bin/env bash
# The display check on the virtual display: it runs the session's window and
# present path, finds no retrace to lock to, says so in its verdict and exits
# 1; wrong arguments exit 2.
set -euo pipefail
BUILD=${1:?build directory}
CHECK=$BUILD/tools/display_check/varnel-display-check
if [[ -z "${DISPLAY:-}" ]]; then
  echo "SKIP: no X display (run the tests through scripts/with-xvfb.sh)"
  exit 77
fi

for bad in "--seconds" "--seconds 0" "--seconds 601" "--seconds 2x" "--frames 3"; do
  # shellcheck disable=SC2086
  if "$CHECK" $bad 2>/dev/null; then status=0; else status=$?; fi
  [[ $status == 2 ]] || { echo "FAIL: '$bad' gave $status, not 2"; exit 1; }
done

if out=$(timeout 120 "$CHECK" --seconds 1 --json); then status=0; else status=$?; fi
[[ $status == 1 ]] || { echo "FAIL: the check gave $status on a virtual display, not 1"; exit 1; }
/usr/bin/python3 - "$out" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
assert r["presentation"] == "software", r
assert r["locked_to_retrace"] is False and r["exact_timing"] is False, r
# About a second of 60 Hz presents, however busy the machine.
assert r["presents"] >= 20, r
assert r["failed_presents"] == 0, r
assert "virtual display has no retrace" in r["verdict"], r["verdict"]
print("check:", r["presents"], "presents,", r["present_cost_median_ms"], "ms median cost")
PY

# The setting that forces the GPU path reaches the check as it reaches a
# session; Mesa's software GLX on the virtual display has no retrace either.
if out=$(VARNEL_PRESENT=gpu timeout 120 "$CHECK" --seconds 1 --json); then status=0; else status=$?; fi
[[ $status == 1 ]] || { echo "FAIL: the forced GPU check gave $status, not 1"; exit 1; }
/usr/bin/python3 -c 'import json, sys; r = json.loads(sys.argv[1]); assert r["presentation"] == "gpu" and not r["locked_to_retrace"], r' "$out"

text=$(timeout 120 "$CHECK" --seconds 1 || true)
grep -q "^present path: *software" <<<"$text" || { echo "FAIL: no present path in: $text"; exit 1; }
grep -q "^Not exact: " <<<"$text" || { echo "FAIL: no verdict in: $text"; exit 1; }
echo "PASS"
