#!/usr/bin/env bash
# Checks the Debian package with lintian, installs it the way a user does and takes it away
# again: apt-get installs tarnwick_<version>_<arch>.deb with every dependency, the installed
# programs and data are checked (the version, a run of a small task by an ordinary user and
# by root, each keeping its data in its own data folder, the window started by an ordinary
# user and stopped again, the desktop entry and the AppStream entry), and after apt-get
# remove nothing the package installed is left. Changes the machine it runs on: run it as
# root on a machine that has no tarnwick package of its own (CI); the package is removed
# again on every way out.
#
# Usage: deb_smoke.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
deb=$build/tarnwick_${version}_$(dpkg --print-architecture).deb

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[ "$(id -u)" = 0 ] || { echo "deb_smoke.sh installs a package: run it as root" >&2; exit 1; }
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
[ -f "$deb" ] || { echo "no package $deb (make package)" >&2; exit 1; }
if dpkg-query -W -f='${db:Status-Abbrev}' tarnwick 2>/dev/null | grep -q '^.i'; then
    echo "a tarnwick package is installed already; remove it first (apt-get remove tarnwick)" >&2
    exit 1
fi

work=$(mktemp -d)
installed=0
window=
cleanup() {
    # The window this script started, should a check have stopped the script before it did.
    if [ -n "$window" ] && kill -0 "$window" 2>/dev/null; then
        kill "$window" 2>/dev/null || true
        wait "$window" 2>/dev/null || true
    fi
    if [ "$installed" = 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwick >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Debian's own checks of a package: no error and no warning.
if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (package lintian)"
else
    report=$(lintian --fail-on error,warning --no-tag-display-limit "$deb" 2>&1) && status=0 || status=$?
    lines=$(printf '%s\n' "$report" | grep -E '^[EW]: ' || true)
    [ "$status" = 0 ] && [ -z "$lines" ] || fail "lintian (exit status $status): $report"
fi

# The dependencies: the linked Qt libraries (shlibdeps' work) and GIO, loaded for the trash.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6core6 libglib2.0-0 libc6; do
    case ", $depends," in
    *", $library "* | *", $library,"*) ;;
    *) fail "Depends lacks $library: $depends" ;;
    esac
done

# A fresh machine may not have read its package lists yet.
if ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    apt-get update -qq
fi
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log" >&2
    echo "FAIL: apt-get install $deb" >&2
    exit 1
fi
installed=1
dpkg -L tarnwick >"$work/files"

for path in /usr/bin/tarnwick /usr/bin/tarnwick-cli /usr/share/applications/tarnwick.desktop \
    /usr/share/metainfo/org.example.brenmoor.tarnwick.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/tarnwick.svg /usr/share/man/man1/tarnwick-cli.1.gz \
    /usr/share/man/man1/tarnwick.1.gz /usr/share/doc/tarnwick/copyright \
    /usr/share/doc/tarnwick/changelog.gz; do
    grep -qxF "$path" "$work/files" || fail "the package does not hold $path"
done

# Everything below runs as an ordinary user, as a person would: its data go to its own
# folders, never beside the programs.
user=nobody
group=$(id -gn "$user")
home=$work/home
mkdir -p "$home/xdg" "$home/src/sub" "$home/dst"
printf 'alpha' >"$home/src/a.txt"
printf 'beta' >"$home/src/sub/b.txt"
printf '\r\n4 1\r\nOne\r\n%s\r\n%s\r\n\r\n[Syn]\r\n' "$home/src" "$home/dst" >"$home/list.tsk"
chown -R "$user:$group" "$home"
chmod 755 "$work"
# The ordinary user's command line: setpriv and env each replace themselves with the next
# program, so a program started in the background has the process id $! names.
user_command=(setpriv --reuid="$user" --regid="$group" --clear-groups
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/xdg"
    XDG_RUNTIME_DIR="$home" LC_ALL=C.UTF-8)
as_user() {
    "${user_command[@]}" "$@"
}
datafolder=$home/xdg/Brenmoor/Tarnwick

shown=$(as_user tarnwick-cli --version) || fail "tarnwick-cli --version exits with $?"
packaged=$(dpkg-query -W -f='${Version}' tarnwick)
[ "$shown" = "tarnwick-cli $packaged" ] ||
    fail "tarnwick-cli --version says '$shown'; the package is version $packaged"

if ! as_user tarnwick-cli run "$home/list.tsk" >"$work/run.out" 2>&1; then
    cat "$work/run.out" >&2
    fail "tarnwick-cli run of a one-task list exits with an error"
fi
[ "$(cat "$home/dst/a.txt" 2>/dev/null)" = alpha ] && [ "$(cat "$home/dst/sub/b.txt" 2>/dev/null)" = beta ] ||
    fail "tarnwick-cli run did not copy the source into the target"
grep -q ' Copied successfully\.$' "$work/run.out" || fail "the run printed no copy: $(cat "$work/run.out")"
[ -f "$datafolder/logs.log" ] || fail "the run's log is not in the user's data folder $datafolder"

if ! report=$(desktop-file-validate /usr/share/applications/tarnwick.desktop 2>&1) || [ -n "$report" ]; then
    fail "desktop-file-validate: $report"
fi
if ! report=$(appstreamcli validate --no-net /usr/share/metainfo/org.example.brenmoor.tarnwick.metainfo.xml 2>&1); then
    fail "appstreamcli validate: $report"
fi

# The window, offscreen: its start-up is done once it has loaded the list in the user's data
# folder, which shows here because the list has a record cut short and the window keeps the
# file as it was beside it.
printf '\r\n4 1\r\nOne\r\n/a\r\n/b\r\n\r\n[Syn]\r\n\r\n4 1\r\nCut\r\n' >"$datafolder/Tasks.tsk"
chown "$user:$group" "$datafolder/Tasks.tsk"
"${user_command[@]}" QT_QPA_PLATFORM=offscreen tarnwick >"$work/window.log" 2>&1 &
window=$!
for _ in $(seq 600); do
    [ -f "$datafolder/Tasks.tsk.bak" ] || ! kill -0 "$window" 2>/dev/null && break
    sleep 0.1
done
if kill -0 "$window" 2>/dev/null && [ -f "$datafolder/Tasks.tsk.bak" ]; then
    [ "$(readlink "/proc/$window/exe")" = /usr/bin/tarnwick ] ||
        fail "process $window is $(readlink "/proc/$window/exe"), not the window started"
    kill "$window"
    wait "$window" || true
else
    wait "$window" && status=0 || status=$?
    kill "$window" 2>/dev/null || true
    fail "the installed window did not start (exit status ${status:-none}): $(cat "$work/window.log")"
fi
! kill -0 "$window" 2>/dev/null || fail "the window $window still runs"
window=

# Root, for whom the programs' folder is writable, keeps its data in its own data folder
# too: an installed program's data never go beside it.
rootdata=$work/root-xdg
if ! env -i PATH=/usr/bin:/bin HOME="$work" XDG_DATA_HOME="$rootdata" LC_ALL=C.UTF-8 \
    tarnwick-cli run "$home/list.tsk" >"$work/root-run.out" 2>&1; then
    cat "$work/root-run.out" >&2
    fail "tarnwick-cli run as root exits with an error"
fi
[ -f "$rootdata/Brenmoor/Tarnwick/logs.log" ] ||
    fail "root's run log is not in its data folder $rootdata/Brenmoor/Tarnwick"
for name in logs.log Settings.sts _testwrite; do
    [ ! -e "/usr/bin/$name" ] || fail "/usr/bin/$name was made beside the installed programs"
done

# Removal: no file of the package stays, nor a folder only it had.
if ! DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarnwick >"$work/apt.log" 2>&1; then
    cat "$work/apt.log" >&2
    fail "apt-get remove tarnwick"
fi
installed=0
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        dpkg-query -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ] ||
            fail "the empty folder $path is left behind"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is left behind"
    fi
done <"$work/files"
if dpkg-query -W -f='${db:Status-Abbrev}' tarnwick 2>/dev/null | grep -qv '^un\|^$'; then
    fail "dpkg still knows the package: $(dpkg-query -W -f='${db:Status-Abbrev}' tarnwick)"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed for the package $deb" >&2
    exit 1
fi
echo "package $(basename "$deb") installed, checked and removed"
