#!/bin/sh
# Started by WebKitWebDriver in place of the browser: runs the program given after the first
# argument and writes its exit code to the file named by the first argument (its process id to
# that name + ".pid", so the harness can end it should the test fail half-way).
out=$1
shift
"$@" &
pid=$!
echo "$pid" > "$out.pid"
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT HUP
while :; do
  wait "$pid"
  rc=$?
  kill -0 "$pid" 2>/dev/null || break
done
echo "$rc" > "$out"
