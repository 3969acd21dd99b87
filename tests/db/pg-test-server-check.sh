#!/usr/bin/env bash
# scripts/pg-test-server itself: stop with nothing running, a start that only a password gets
# into and that listens on loopback only, a start over the remains of a killed run, and a stop
# that leaves nothing behind. Exit 77 (skipped) when no server binaries are installed.
set -euo pipefail
script="$1/scripts/pg-test-server"
work="$(mktemp -d)"
dir="$work/server"
trap 'bash "$script" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$script" stop "$dir" || fail "stop without a server"

set +e
bash "$script" start "$dir" >/dev/null
rc=$?
set -e
[ $rc -eq 77 ] && { cat "$dir/unavailable"; exit 77; }
[ $rc -eq 0 ] || fail "start exited $rc"
uri="$(cat "$dir/uri")"
case "$uri" in postgresql://jt_admin@127.0.0.1:*/postgres) ;; *) fail "uri $uri" ;; esac
[ "$(stat -c %a "$dir/pgpass")" = 600 ] || fail "pgpass is not private"
sql() { PGPASSFILE="$dir/pgpass" PGCONNECT_TIMEOUT=10 psql -X -w -At "$uri" -c "$1"; }
[ "$(sql 'SHOW listen_addresses')" = 127.0.0.1 ] || fail "listens beyond loopback"
[ "$(sql 'SHOW password_encryption')" = scram-sha-256 ] || fail "passwords not scram"
if PGPASSFILE=/dev/null PGCONNECT_TIMEOUT=10 psql -X -w -At "$uri" -c 'select 1' >/dev/null 2>&1; then
  fail "a login without the password got in"
fi
cluster="$(cat "$dir/cluster")"
[ "$(stat -c %U "$cluster")" != root ] || fail "the server runs as root"

# A killed run: the postmaster gone without a stop; the next start cleans up and works.
kill -9 "$(head -n 1 "$cluster/data/postmaster.pid")"
sleep 1
bash "$script" start "$dir" >/dev/null || fail "start over a killed run"
[ ! -e "$cluster" ] || fail "the killed run's cluster was left in $cluster"
uri="$(cat "$dir/uri")"
[ "$(sql 'select 1')" = 1 ] || fail "no login after the restart"

second="$(cat "$dir/cluster")"
bash "$script" stop "$dir" || fail "stop"
[ ! -e "$second" ] || fail "stop left $second"
[ ! -e "$dir/uri" ] && [ ! -e "$dir/pgpass" ] || fail "stop left uri or pgpass"
! pgrep -f -- "-D $second/data" >/dev/null || fail "a server still runs"
echo "pg-test-server: stop, start, restart over a killed run, stop: all as expected"
