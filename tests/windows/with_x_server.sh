#!/bin/sh
# with_x_server.sh COMMAND...: runs COMMAND with DISPLAY on an X server of its own, which wine's
# windows need; the server ends with it. Its screen is VELMAR_TEST_SCREEN (width x height x
# depth), 1600x1000x24 when unset.
set -eu
named=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${VELMAR_TEST_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$named" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$named"' EXIT
tries=0
while [ ! -s "$named" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "with_x_server: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(cat "$named")
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
