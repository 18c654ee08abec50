#!/usr/bin/env bash
# Runs the demo host against a freshly started emulator (the demo checks the requests it received as
# they arrive), then lists those requests, and ends with the demo's verdict: its last line, and its status.
# Usage: run-demo.sh DEMO_EXECUTABLE EMULATOR_EXECUTABLE FIXTURES_DIR
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: run-demo.sh DEMO_EXECUTABLE EMULATOR_EXECUTABLE FIXTURES_DIR" >&2
  exit 2
fi
demo=$1 emulator=$2 fixtures=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/tovenmark-demo-run.XXXXXX")
emulator_pid=""
drain_pid=""
stop_emulator() {
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
    emulator_pid=""
  fi
  if [ -n "$drain_pid" ]; then
    wait "$drain_pid" 2>/dev/null || true
    drain_pid=""
  fi
}
cleanup() {
  stop_emulator
  rm -rf "$work"
}
trap cleanup EXIT

# The legacy service and the remote error log are always reached over https, at
# "<project>-<brand>.<legacy domain>" (the project id lower-cased without "_"): the emulator serves
# them on a TLS listener too, with a certificate for that name that the demo trusts.
project=$(sed -n 's/.*"projectId": *"\([^"]*\)".*/\1/p' "$fixtures/sdkconfig.json" | head -n 1 | tr -d _ | tr 'A-Z' 'a-z')
brand=$(sed -n 's/.*"brandId": *"\([^"]*\)".*/\1/p' "$fixtures/sdkconfig.json" | head -n 1)

# Port 0: the emulator picks free loopback ports and names them on its first two lines.
mkfifo "$work/emulator.out"
"$emulator" --fixtures "$fixtures" --port 0 --print-requests --tls-port 0 \
  --tls-name "$project-$brand.localhost" --certificate-out "$work/emulator-ca.pem" \
  >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
exec 3<"$work/emulator.out"
if ! IFS= read -r -t 15 first <&3; then
  echo "run-demo: the emulator did not start" >&2
  cat "$work/emulator.err" >&2 || true
  exit 1
fi
case "$first" in
  "listening 127.0.0.1:"*) port=${first#listening 127.0.0.1:} ;;
  *) echo "run-demo: unexpected emulator output: $first" >&2; exit 1 ;;
esac
if ! IFS= read -r -t 15 second <&3; then
  echo "run-demo: the emulator's TLS listener did not start" >&2
  exit 1
fi
case "$second" in
  "listening-tls 127.0.0.1:"*) tls_port=${second#listening-tls 127.0.0.1:} ;;
  *) echo "run-demo: unexpected emulator output: $second" >&2; exit 1 ;;
esac
# The emulator's further lines are the requests it received: collected while the demo runs, so they do
# not interleave with its output, and shown at the end. Draining also keeps the pipe from filling up.
cat <&3 >"$work/requests" &
drain_pid=$!
exec 3<&-

echo "emulator listening on 127.0.0.1:$port (TLS on $tls_port)"
# The demo reads the request lines as they arrive, to check that each prompt's answers and reports
# reached the emulator.
set +e
TMPDIR="$work" "$demo" --emulator "http://127.0.0.1:$port" --requests "$work/requests" \
  --emulator-tls-port "$tls_port" --ca-file "$work/emulator-ca.pem" | tee "$work/demo.out"
status=${PIPESTATUS[0]}
set -e

# Stopping the emulator writes out every request line it still holds and ends the drain.
stop_emulator
echo
echo "Requests the emulator received:"
sed 's/^/  /' "$work/requests"
# The verdict comes last, where a reader looks first.
echo
verdict=$(grep -E '^demo +\| the run (went|did NOT go) as expected$' "$work/demo.out" | tail -n 1 || true)
# A run that went as expected writes no error line.
if [ "$status" -eq 0 ] && grep -q ' error: ' "$work/demo.out"; then
  echo "run-demo: the run wrote error lines:" >&2
  grep ' error: ' "$work/demo.out" >&2
  status=1
  verdict="demo  | the run did NOT go as expected (it wrote error lines)"
fi
echo "${verdict:-demo  | the run did NOT go as expected (no verdict; exit status $status)}"
exit "$status"
