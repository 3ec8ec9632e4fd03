#!/bin/sh
# Runs a real-window test under an X server of its own. The server takes a
# free display number itself (-displayfd), so tests started at the same
# moment, in this build or in another one on this computer, never share a
# display, and the server is gone when the test ends. It does not reset
# when its last client leaves: a reset under way closes the connection of a
# program that starts at that moment.
#
#   run-with-x-server.sh <test program> [arguments]
set -u
dir="$(mktemp -d)" || exit 1
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The number is written once the server takes clients; a loaded machine
# may take a while.
waited=0
until grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 600 ]; then
        echo "the X server did not start:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
"$@"
