#!/usr/bin/env bash
# scripts/install-deps waits for a held apt lock instead of failing: a process
# holds an fcntl lock (as apt and dpkg take theirs) on a stand-in lock file;
# the wait names its holder, returns once it lets go, and gives up with
# status 1 after INSTALL_DEPS_LOCK_TIMEOUT seconds.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT
lock="$work/lock-frontend"
: >"$lock"

# hold SECONDS: locks the file, says so in $work/held, keeps it SECONDS.
hold() {
  /usr/bin/python3 -c '
import fcntl, sys, time
f = open(sys.argv[1], "r+")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3]))' "$lock" "$work/held" "$1" &
  holder=$!
  while [ ! -e "$work/held" ]; do sleep 0.05; done
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Free lock: no wait, no message.
INSTALL_DEPS_LOCK_FILES=$lock "$root/scripts/install-deps" --wait-for-lock 2>"$work/err" ||
  fail "free lock: status $?"
[ ! -s "$work/err" ] || fail "free lock: unexpected message: $(cat "$work/err")"

# Held for 0.3 s: waits, names the holder, returns 0 after it let go.
hold 0.3
INSTALL_DEPS_LOCK_FILES=$lock "$root/scripts/install-deps" --wait-for-lock 2>"$work/err" ||
  fail "held lock: status $?"
kill -0 "$holder" 2>/dev/null && fail "held lock: returned while the lock was held"
grep -q "another install holds the apt lock (pid $holder" "$work/err" ||
  fail "held lock: no message naming pid $holder: $(cat "$work/err")"
grep -q "the apt lock is free after" "$work/err" || fail "held lock: no end message"
wait "$holder" || true
rm -f "$work/held"

# Held longer than the timeout: status 1 and the reason.
hold 5
status=0
INSTALL_DEPS_LOCK_TIMEOUT=0 INSTALL_DEPS_LOCK_FILES=$lock \
  "$root/scripts/install-deps" --wait-for-lock 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "timeout: status $status"
grep -q "still held after 0 s (pid $holder)" "$work/err" || fail "timeout: $(cat "$work/err")"
echo ok
