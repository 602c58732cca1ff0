#!/bin/bash
# tarnwick-cli.exe under Wine, end to end: one task list with a copy (names outside the
# ANSI code page below the source), a synchronize that removes to the Recycle Bin and a
# move; the list's own name is outside the code page too. Needs WINEPREFIX (drive C: is
# $WINEPREFIX/drive_c) and XDG_DATA_HOME (where Wine keeps its Recycle Bin: the desktop
# trash).
# Usage: windows_smoke.sh WINE TARNWICK-CLI.EXE
set -eu
wine=$1
cli=$2
: "${WINEPREFIX:?}" "${XDG_DATA_HOME:?}"

fail() {
    echo "FAILED: $*" >&2
    echo "--- output:" >&2
    cat "$work/out.txt" >&2 || true
    exit 1
}

work=$(mktemp -d "$WINEPREFIX/drive_c/tarnwick-smoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
win="C:\\$(basename "$work")"

mkdir -p "$work/café-src/sub" "$work/sync-src" "$work/sync-dst" "$work/move-src" "$work/data"
printf 'alpha' >"$work/café-src/a.txt"
printf 'beta' >"$work/café-src/sub/Ωmega-日本.txt"
printf 'kept' >"$work/sync-src/kept.txt"
printf 'extra' >"$work/sync-dst/extra.txt"
printf 'moving' >"$work/move-src/m.txt"

# Seven lines per task, CR LF, in the ANSI code page (Windows-1252 here: "é" is one byte).
task() { printf '\r\n4 1\r\n%s\r\n%s\r\n%s\r\n\r\n%s\r\n' "$1" "$2" "$3" "$4"; }
{
    task Copy "$win\\caf"$'\xe9'"-src" "$win\\copy-dst" "[Cop][FD]"
    task Sync "$win\\sync-src" "$win\\sync-dst" "[Syn][Rem][FD]"
    task Move "$win\\move-src" "$win\\move-dst" "[Mov][FD]"
} >"$work/list-Ω.tsk"

status=0
"$wine" "$cli" run --data-dir "$win\\data" "$win\\list-Ω.tsk" >"$work/out.txt" 2>&1 || status=$?
[ "$status" = 0 ] || fail "exit status $status"

[ "$(cat "$work/copy-dst/a.txt")" = alpha ] || fail "copy: a.txt"
[ "$(cat "$work/copy-dst/sub/Ωmega-日本.txt")" = beta ] || fail "copy: a name outside the code page"
[ -f "$work/café-src/a.txt" ] || fail "copy: the source went away"

[ "$(cat "$work/sync-dst/kept.txt")" = kept ] || fail "synchronize: kept.txt"
[ ! -e "$work/sync-dst/extra.txt" ] || fail "synchronize: extra.txt is still there"
trashed=$(grep -l "/sync-dst/extra.txt$" "$XDG_DATA_HOME"/Trash/info/*.trashinfo 2>/dev/null | head -n 1)
[ -n "$trashed" ] || fail "synchronize: extra.txt is not in the Recycle Bin"
name=$(basename "$trashed" .trashinfo)
[ "$(cat "$XDG_DATA_HOME/Trash/files/$name")" = extra ] || fail "synchronize: the bin's copy"

[ "$(cat "$work/move-dst/m.txt")" = moving ] || fail "move: m.txt"
[ ! -e "$work/move-src/m.txt" ] || fail "move: the source is still there"

# The list comes back in the ANSI code page with the run's states; the log is written.
grep -q $'caf\xe9-src' "$work/list-Ω.tsk" || fail "the list lost its ANSI name"
[ "$(grep -c $'^5 1\r$' "$work/list-Ω.tsk")" = 3 ] || fail "the list does not say ran over"
[ -s "$work/data/logs.log" ] || fail "no run log"
sed "s/^/  /" "$work/out.txt"
echo "smoke test passed: copy, synchronize with removal to the Recycle Bin, move"
