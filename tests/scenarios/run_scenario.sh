#!/usr/bin/env bash
# Runs one scenario script headless in a fresh data directory (or a named one, for runs that
# must see what an earlier run saved) and returns the game's exit status. --prefs starts the
# run from stored preferences (a player's progress so far): the file is copied into the data
# directory as its prefs.json.
# usage: run_scenario.sh KARVOSSA SCRIPT [--keep-dir DIR] [--prefs FILE] [game options...]
set -u
exe="$1"
script="$2"
shift 2
dir=""
keep=0
prefs=""
while [ $# -gt 0 ]; do
    case "$1" in
    --keep-dir)
        dir="$2"
        keep=1
        shift 2
        mkdir -p "$dir"
        ;;
    --prefs)
        prefs="$2"
        shift 2
        ;;
    *)
        break
        ;;
    esac
done
[ -n "$dir" ] || dir="$(mktemp -d "${TMPDIR:-/tmp}/karvossa-scenario-XXXXXX")"
if [ -n "$prefs" ]; then
    cp "$prefs" "$dir/prefs.json" || exit 1
fi
"$exe" --headless --data-dir "$dir" --script "$script" "$@"
rc=$?
[ "$keep" = 1 ] || rm -rf "$dir"
exit $rc
