#!/usr/bin/env bash
# scripts/run when the search server's port is taken: it names the port and the way to choose
# another, and stops before it builds or starts anything.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# The private database of the tests listens on a port of its own: a port that is surely taken.
[[ -n "${QOVREL_DB_PORT:-}" ]] || { echo "QOVREL_DB_PORT is not set (run through scripts/test)"; exit 77; }
RUN_DIR=$(mktemp -d)
trap 'rm -rf "$RUN_DIR"' EXIT

out=$(QOVREL_RUN_DIR=$RUN_DIR QOVREL_SEARCH_PORT=$QOVREL_DB_PORT "$ROOT/scripts/run" 2>&1)
rc=$?
fail() { echo "FAIL: $1"; echo "--- output:"; echo "$out"; exit 1; }
[[ $rc -eq 1 ]] || fail "exit status $rc, expected 1"
grep -q "port $QOVREL_DB_PORT is taken" <<<"$out" || fail "the taken port is not named"
grep -q "QOVREL_SEARCH_PORT=$((QOVREL_DB_PORT + 10)) scripts/run 1" <<<"$out" || fail "no way to choose another port"
grep -q "did not start" <<<"$out" && fail "the old message"
[[ -z "$(ls -A "$RUN_DIR")" ]] || fail "it started something: $(ls "$RUN_DIR")"

out=$(QOVREL_RUN_DIR=$RUN_DIR QOVREL_SEARCH_PORT=80000 "$ROOT/scripts/run" 2>&1)
rc=$?
[[ $rc -eq 2 ]] && grep -q "must be a port number" <<<"$out" || fail "a port out of range is taken"
echo "PASS"
