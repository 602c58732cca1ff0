#!/usr/bin/env bash
# Lays out the Windows program folder (the windows-dist target) and checks it is whole, as a
# Windows user unpacks it: each DLL that a program or plugin in it imports lies beside the
# programs or is one of the system's (Wine's system32 stands for them); tarnwick.exe is a GUI
# program with its manifest and version information; tarnwick-cli.exe a console program.
#   dist_check.sh CMAKE BUILD_DIR OBJDUMP        (WINEPREFIX: the Wine prefix, else ~/.wine)
set -euo pipefail
cmake=$1
build=$2
objdump=$3
dist=$build/dist
system32=${WINEPREFIX:-$HOME/.wine}/drive_c/windows/system32
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$cmake" --build "$build" --target windows-dist >/dev/null
[ -d "$system32" ] || { echo "No Wine system folder at $system32"; exit 1; }

for file in tarnwick.exe tarnwick-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
            libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
            styles/qwindowsvistastyle.dll; do
    [ -f "$dist/$file" ] || fail "$file is missing"
done

# Imports, matched without regard to case as Windows does; api-ms-win-* and ext-ms-* names
# are API sets, which the loader maps to system DLLs.
has() { find "$1" -maxdepth 1 -iname "$2" | grep -q .; }
while IFS= read -r -d '' module; do
    while read -r dll; do
        [[ ${dll,,} == api-ms-win-* || ${dll,,} == ext-ms-* ]] && continue
        has "$dist" "$dll" || has "$system32" "$dll" ||
            fail "${module#"$dist"/} needs $dll, which is neither in the folder nor a system DLL"
    done < <("$objdump" -p "$module" | awk '/DLL Name:/ {print $3}')
done < <(find "$dist" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

subsystem() { "$objdump" -p "$1" | awk '/^Subsystem/ {print $3, $4}'; }
[ "$(subsystem "$dist/tarnwick.exe")" = "(Windows GUI)" ] ||
    fail "tarnwick.exe is not a GUI program: $(subsystem "$dist/tarnwick.exe")"
[ "$(subsystem "$dist/tarnwick-cli.exe")" = "(Windows CUI)" ] ||
    fail "tarnwick-cli.exe is not a console program: $(subsystem "$dist/tarnwick-cli.exe")"

# The manifest is text inside the program; the version strings are UTF-16.
for setting in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
               '>PerMonitorV2' '<longPathAware' 'level="asInvoker"'; do
    grep -aqF "$setting" "$dist/tarnwick.exe" || fail "the manifest lacks $setting"
done
strings=$("${objdump%objdump}strings" -el "$dist/tarnwick.exe")
for value in ProductName Tarnwick ProductVersion FileDescription; do
    grep -qxF "$value" <<<"$strings" || fail "the version information lacks $value"
done

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "$dist is whole: $(find "$dist" -type f | wc -l) files"
