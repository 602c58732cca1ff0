#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh Wine prefix of its own: installed silently
# (/S) it puts every file of the deployable folder under Program Files, a Start-menu shortcut
# and an "Apps and features" entry in place, tarnwick-cli.exe --version runs from the
# installed folder, and the uninstaller that entry names takes it all away again, leaving
# only a file the program wrote into its folder meanwhile.
#
# Usage: windows_installer_smoke.sh BUILD_DIR DIST    (WINE, WINESERVER: the Wine programs)
set -euo pipefail

build=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
wineserver=${WINESERVER:-/usr/lib/wine/wineserver}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
setup=$build/tarnwick-$version-setup.exe
[ -f "$setup" ] || { echo "no installer $setup (make windows-installer)" >&2; exit 1; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

export WINEPREFIX=$build/wineprefix-setup WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DISPLAY= WAYLAND_DISPLAY= LC_ALL=C.UTF-8
trap '"$wineserver" -k 2>/dev/null || true' EXIT
rm -rf "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w

folder=$WINEPREFIX/drive_c/Program\ Files/Tarnwick
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tarnwick.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
# A value of the uninstall entry; empty when there is none.
entry() {
    "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

"$wine" "$setup" /S || fail "the silent installer exits with $?"
"$wineserver" -w

while IFS= read -r -d '' file; do
    [ -f "$folder/${file#"$dist"/}" ] || fail "${file#"$dist"/} is not installed"
done < <(find "$dist" -type f -print0)
[ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in the installed folder"
[ -f "$shortcut" ] || fail "no Start-menu shortcut Tarnwick.lnk"
grep -qa 'tarnwick\.exe' "$shortcut" 2>/dev/null || fail "the Start-menu shortcut does not start tarnwick.exe"
[ "$(entry DisplayName)" = Tarnwick ] || fail "the uninstall entry is missing or unnamed"
[ "$(entry DisplayVersion)" = "$version" ] || fail "the uninstall entry's version is '$(entry DisplayVersion)'"
uninstaller=$(entry QuietUninstallString)
[ "$uninstaller" = '"C:\Program Files\Tarnwick\uninstall.exe" /S' ] ||
    fail "the quiet uninstall command is '$uninstaller'"

shown=$("$wine" 'C:\Program Files\Tarnwick\tarnwick-cli.exe' --version 2>&1 | tr -d '\r') ||
    fail "tarnwick-cli.exe --version exits with an error"
[ "$shown" = "tarnwick-cli $version" ] || fail "tarnwick-cli.exe --version says '$shown'"

# The program writes its settings into its own folder when it may: they are the user's.
printf 'user data\r\n' >"$folder/Settings.sts"
"$wine" 'C:\Program Files\Tarnwick\uninstall.exe' /S || fail "the silent uninstaller exits with $?"
# The uninstaller runs on from a copy of itself: wait until every Wine process has ended.
"$wineserver" -w

left=$(cd "$folder" 2>/dev/null && find . -mindepth 1 ! -name Settings.sts | sort || true)
[ -z "$left" ] || fail "the uninstaller left behind: $left"
[ "$(cat "$folder/Settings.sts" 2>/dev/null)" = $'user data\r' ] ||
    fail "the uninstaller removed the user's Settings.sts"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
[ -z "$(entry DisplayName)" ] || fail "the uninstall entry is still there"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed for the installer $setup" >&2
    exit 1
fi
echo "installer $(basename "$setup") installed, checked and uninstalled under Wine"
