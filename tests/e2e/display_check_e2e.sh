#!/usr/bin/env bash
# The display check's command line: --help, -h and --version answer on
# stdout with 0, wrong arguments say what is wrong and then the usage on
# stderr with 2, all without a display. Then the check on the virtual
# display: it runs the session's window and present path, finds no retrace
# to lock to, says so in its verdict and exits 1.
set -euo pipefail
BUILD=${1:?build directory}
CHECK=$BUILD/tools/display_check/varnel-display-check
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

usage=$(env -u DISPLAY -u WAYLAND_DISPLAY "$CHECK" --help) || fail "--help gave $?, not 0"
[[ $usage == "usage: varnel-display-check [--seconds N] [--json]"* ]] || fail "--help said: $usage"
# ARGUMENTS|STATUS|WHAT STDOUT SAYS|WHAT STDERR SAYS: "usage" the whole
# usage, "version" the version line, "" nothing, else the line before the
# usage.
cases=(
  "--help|0|usage|"
  "-h|0|usage|"
  "--json --seconds 3 -h|0|usage|"
  "--version|0|version|"
  "--seconds 2 --version|0|version|"
  "--seconds|2||--seconds needs a value"
  "--seconds 0|2||--seconds takes a whole number from 1 to 600, not \"0\""
  "--seconds 601|2||--seconds takes a whole number from 1 to 600, not \"601\""
  "--seconds 2x --json|2||--seconds takes a whole number from 1 to 600, not \"2x\""
  "--frames 3|2||unknown option \"--frames\""
  "--json now|2||unexpected argument \"now\""
)
for case in "${cases[@]}"; do
  IFS='|' read -r args expected on_out on_err <<<"$case"
  # shellcheck disable=SC2086  # the arguments are words
  if env -u DISPLAY -u WAYLAND_DISPLAY "$CHECK" $args >"$tmp/out" 2>"$tmp/err"; then
    status=0
  else
    status=$?
  fi
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
  [[ $status == "$expected" ]] || fail "'$args' gave $status, not $expected"
  case $on_out in
    usage) [[ $out == "$usage" ]] || fail "'$args' printed: $out" ;;
    version) [[ $out =~ ^varnel-display-check\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
      fail "'$args' printed: $out" ;;
    *) [[ -z $out ]] || fail "'$args' printed on stdout: $out" ;;
  esac
  if [[ -z $on_err ]]; then
    [[ -z $err ]] || fail "'$args' printed on stderr: $err"
  else
    [[ $err == "varnel-display-check: $on_err"$'\n'"$usage" ]] ||
      fail "'$args' printed on stderr: $err"
  fi
done

if [[ -z "${DISPLAY:-}" ]]; then
  echo "SKIP: no X display (run the tests through scripts/with-xvfb.sh)"
  exit 77
fi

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
# Xvfb tells nothing of when frames were shown: no verdict either way.
assert r["stamps"] == "handover", r
assert r["verdict"].startswith("Cannot judge: "), r["verdict"]
print("check:", r["presents"], "presents,", r["present_cost_median_ms"], "ms median cost")
PY

# The setting that forces the GPU path reaches the check as it reaches a
# session; Mesa's software GLX on the virtual display has no retrace either.
if out=$(VARNEL_PRESENT=gpu timeout 120 "$CHECK" --seconds 1 --json); then status=0; else status=$?; fi
[[ $status == 1 ]] || { echo "FAIL: the forced GPU check gave $status, not 1"; exit 1; }
/usr/bin/python3 -c 'import json, sys; r = json.loads(sys.argv[1]); assert r["presentation"] == "gpu" and not r["locked_to_retrace"], r; assert not r["verdict"].startswith("Exact"), r' "$out"

# Without a render node there is no GPU for OpenGL: the automatic choice
# then loads no GL library or driver into the check (nor runs the probe
# helper, which is not even beside it here). Its memory map while its
# window is up holds none of them.
if ! compgen -G '/dev/dri/renderD*' >/dev/null; then
  "$CHECK" --seconds 10 >/dev/null 2>&1 &
  pid=$!
  end=$((SECONDS + 120))
  until xwininfo -root -tree 2>/dev/null | grep -q '"Display check"'; do
    ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null || fail "the check's window never came"
    sleep 0.1
  done
  maps=$(cat "/proc/$pid/maps")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  gl=$(grep -oE '/[^ ]*(libGL|libEGL|libglapi|_dri\.so|libgallium)[^ ]*' <<<"$maps" | sort -u || true)
  [[ -z $gl ]] || fail "the automatic choice loaded OpenGL without a GPU: $gl"
fi

text=$(timeout 120 "$CHECK" --seconds 1 || true)
grep -q "^present path: *software" <<<"$text" || { echo "FAIL: no present path in: $text"; exit 1; }
grep -q "^stamps: *handover" <<<"$text" || { echo "FAIL: no stamps in: $text"; exit 1; }
grep -q "^Cannot judge: " <<<"$text" || { echo "FAIL: no verdict in: $text"; exit 1; }
echo "PASS"
