#!/usr/bin/env bash
# session_memory.sh [--runs N] [--render-node] [BUILD_DIR [PRESENT...]]:
# the resident memory of the program on each present path: one whole session
# (20 s of phases, about 23 s from Start to the end) per run and path, each on
# a fresh virtual X server (1024x768), measured from /proc by
# bench/session_memory_session.sh. PRESENT: auto, software, gpu (default all
# three), given to the program as VARNEL_PRESENT. Each run starts with an
# empty cache folder (XDG_CACHE_HOME), as a user's first session does; auto
# is played a second time on the same folder, as a later session.
#   --runs N        plays each N times.
#   --render-node   also plays auto as on a machine with a render node
#                   whose OpenGL is not yet known: a private mount
#                   namespace lays an overlay over /dev with an empty
#                   /dev/dri/renderD128 (needs root and overlayfs), so that
#                   the probe helper runs at the first session and its
#                   kept answer decides the second.
# Prints a table in MB (1 MB = 1024 kB): the main window's idle resident
# size, the session's peak (VmHWM, the program's own), how many times the
# program ran the probe helper and the helper's own peak (in its own
# process, for a moment); then the helper alone
# (BUILD_DIR/app/varnel-gl-probe) on a virtual X server: its peak and time.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: $0 [--runs N] [--render-node] [BUILD_DIR [PRESENT...]]"
runs=1
node=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --runs) runs=${2:-}; shift 2 ;;
    --render-node) node=1; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
build=$(cd "${1:-$here/../build/default}" && pwd) || exit 2
shift $(($# > 0 ? 1 : 0))
presents=("$@")
((${#presents[@]})) || presents=(auto software gpu)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
lines=()

# play LABEL CACHE PRESENT [WRAPPER...]: one session; adds its line.
play() {
  local label=$1 cache=$2 present=$3 line
  shift 3
  line=$(XDG_CACHE_HOME=$cache "$@" bash "$here/../scripts/with-xvfb.sh" \
    bash "$here/session_memory_session.sh" "$build" "$present" | tail -n 1)
  if [[ $line != "$present idle="* ]]; then
    echo "$label: no figures (${line:-nothing printed})" >&2
    status=1
    return
  fi
  echo "$label: $line"
  lines+=("$label ${line#* }")
}

# In a mount namespace of its own: /dev with a render node that is no device.
with_render_node() {
  unshare --mount --propagation private bash -c '
    set -e
    layer=$(mktemp -d)
    mkdir "$layer/upper" "$layer/work"
    mount -t overlay overlay -o "lowerdir=/dev,upperdir=$layer/upper,workdir=$layer/work" /dev
    mkdir -p /dev/dri
    : >/dev/dri/renderD128
    exec "$@"' with_render_node "$@"
}

for run in $(seq "$runs"); do
  for present in "${presents[@]}"; do
    cache="$work/cache-$present-$run"
    mkdir -p "$cache"
    play "$present, first session (run $run)" "$cache" "$present"
    [[ $present == auto ]] && play "auto, later session (run $run)" "$cache" auto
  done
  if [[ -n $node ]]; then
    cache="$work/cache-node-$run"
    mkdir -p "$cache"
    if with_render_node true 2>/dev/null; then
      play "auto with a render node, first session (run $run)" "$cache" auto with_render_node
      play "auto with a render node, later session (run $run)" "$cache" auto with_render_node
    else
      echo "--render-node: no overlay over /dev here (root and overlayfs needed)" >&2
      status=1
    fi
  fi
done

helper=$(bash "$here/../scripts/with-xvfb.sh" /usr/bin/time -f 'time %M %e' \
  "$build/app/varnel-gl-probe" 2>&1 >/dev/null | sed -n 's/^time //p')

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo
printf '%-52s %8s %8s %8s %10s\n' "session" "idle MB" "peak MB" "helpers" "helper MB"
for line in "${lines[@]}"; do
  label=${line% idle=*}
  read -r idle peak helpers one <<<"${line##*) }"
  idle=${idle#idle=} peak=${peak#peak=} helpers=${helpers#helpers=} one=${one#helper=}
  [[ $one == - ]] || one=$(mb "$one")
  printf '%-52s %8s %8s %8s %10s\n' "$label" "$(mb "$idle")" "$(mb "$peak")" "$helpers" "$one"
done
if read -r kb seconds <<<"$helper" && [[ -n $kb ]]; then
  echo "the probe helper alone: peak $(mb "$kb") MB, $seconds s"
else
  echo "the probe helper did not run (${helper:-no figures})" >&2
  status=1
fi
exit "$status"
