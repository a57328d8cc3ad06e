#!/usr/bin/env bash
# Runs one scenario script headless in a fresh data directory (or a named one, for runs that
# must see what an earlier run saved) and returns the game's exit status.
# usage: run_scenario.sh KARVOSSA SCRIPT [--keep-dir DIR] [game options...]
set -u
exe="$1"
script="$2"
shift 2
dir=""
keep=0
if [ "${1:-}" = "--keep-dir" ]; then
    dir="$2"
    keep=1
    shift 2
    mkdir -p "$dir"
else
    dir="$(mktemp -d "${TMPDIR:-/tmp}/karvossa-scenario-XXXXXX")"
fi
"$exe" --headless --data-dir "$dir" --script "$script" "$@"
rc=$?
[ "$keep" = 1 ] || rm -rf "$dir"
exit $rc
