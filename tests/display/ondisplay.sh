#!/bin/bash
# Runs a command on a private X server with a window manager, as a person's desktop has them:
# Xvfb (SIZE, default 1280x800) with openbox, Qt on its xcb platform. The server picks a free
# display number itself, so several runs can go on at once.
#   ondisplay.sh [--size WxH] COMMAND [ARGS...]
set -u
size=1280x800
if [ "${1:-}" = "--size" ]; then
    size=$2
    shift 2
fi
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "ondisplay: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${server:-}" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "ondisplay: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# openbox with its default configuration, not the user's.
HOME="$work" XDG_CONFIG_HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "ondisplay: openbox did not start" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
