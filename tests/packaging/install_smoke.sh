#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that it lays out a desktop program:
# both programs in bin/, a desktop entry that desktop-file-validate accepts and whose Exec
# and Icon resolve in the prefix, the icon in the hicolor theme, compressed manual pages of
# both programs that render cleanly, the command line's naming every command and option that
# `tarnwick-cli --help` names, an AppStream entry that appstreamcli accepts, and the
# project's version wherever one is shown.
#
# Usage: install_smoke.sh CMAKE BUILD_DIR
set -euo pipefail

cmake=$1
build=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    echo "FAIL: cmake --install into $prefix" >&2
    exit 1
fi
rm -f "$prefix.log"

# Width and height from a PNG's header; empty when the file is not a PNG.
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || return 0
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

for program in tarnwick tarnwick-cli; do
    [ -f "$prefix/bin/$program" ] || fail "bin/$program is missing"
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

entry=$prefix/share/applications/tarnwick.desktop
metainfo=$prefix/share/metainfo/org.example.brenmoor.tarnwick.metainfo.xml
hicolor=$prefix/share/icons/hicolor
manpages=$prefix/share/man/man1
manpage=$prefix/man-tarnwick-cli.1 # the installed page uncompressed, for the checks

# The icon: the scalable drawing and each PNG size, each picture of the size it stands for.
if ! grep -q '<svg' "$hicolor/scalable/apps/tarnwick.svg" 2>/dev/null; then
    fail "share/icons/hicolor/scalable/apps/tarnwick.svg is missing or not an SVG"
fi
for size in 16 32 48 64 128 256; do
    png=$hicolor/${size}x${size}/apps/tarnwick.png
    if [ ! -f "$png" ]; then
        fail "${png#"$prefix"/} is missing"
    elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
        fail "${png#"$prefix"/} is not a ${size}x${size} PNG (got '$(png_size "$png")')"
    fi
done

# The desktop entry: valid, and pointing at what was installed beside it.
if [ ! -f "$entry" ]; then
    fail "share/applications/tarnwick.desktop is missing"
else
    if ! command -v desktop-file-validate >/dev/null; then
        fail "desktop-file-validate is not installed (package desktop-file-utils)"
    elif ! report=$(desktop-file-validate "$entry" 2>&1) || [ -n "$report" ]; then
        fail "desktop-file-validate does not accept the entry: $report"
    fi
    value() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
    exec_program=$(value Exec | awk '{ print $1 }')
    if [ -z "$exec_program" ] || [ ! -x "$prefix/bin/$exec_program" ]; then
        fail "Exec=$(value Exec) does not name an installed program"
    fi
    icon=$(value Icon)
    if [ -z "$icon" ] || [ ! -f "$hicolor/scalable/apps/$icon.svg" ]; then
        fail "Icon=$icon has no icon in the hicolor theme"
    fi
    [ "$(value Name)" = Tarnwick ] || fail "Name is '$(value Name)', not Tarnwick"
    for category in Utility FileTools; do
        case ";$(value Categories);" in
        *";$category;"*) ;;
        *) fail "Categories=$(value Categories) lacks $category" ;;
        esac
    done
fi

# The software centre's entry: valid, launching the installed desktop entry, and its newest
# release (the first one listed) is the project's version.
if [ ! -f "$metainfo" ]; then
    fail "${metainfo#"$prefix"/} is missing"
else
    if ! command -v appstreamcli >/dev/null; then
        fail "appstreamcli is not installed (package appstream)"
    elif ! report=$(appstreamcli validate-tree --no-net "$prefix" 2>&1); then
        fail "appstreamcli validate-tree does not accept the installation: $report"
    fi
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -n "$launchable" ] && [ -f "$prefix/share/applications/$launchable" ] ||
        fail "the AppStream entry launches '$launchable', which is not installed"
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] ||
        fail "the newest release of the AppStream entry is '$newest', the project is $version"
fi

shown=$("$prefix/bin/tarnwick-cli" --version) || fail "tarnwick-cli --version exits with $?"
[ "$shown" = "tarnwick-cli $version" ] || fail "tarnwick-cli --version says '$shown', not $version"

# The manual pages: compressed, each renders without a warning; the command line's documents
# what --help offers.
for name in tarnwick tarnwick-cli; do
    if [ ! -f "$manpages/$name.1.gz" ]; then
        fail "share/man/man1/$name.1.gz is missing"
    elif ! gzip -dc "$manpages/$name.1.gz" >"$prefix/man-$name.1"; then
        fail "share/man/man1/$name.1.gz is no gzip file"
    elif command -v groff >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$prefix/man-$name.1" 2>&1) || true
        [ -z "$warnings" ] || fail "the manual page $name.1 renders with warnings: $warnings"
    fi
done
if [ ! -f "$manpage" ]; then
    fail "share/man/man1/tarnwick-cli.1.gz could not be read"
else
    command -v groff >/dev/null ||
        echo "groff is not installed: the manual pages' rendering is not checked"

    grep -q "^\.TH .*\"Tarnwick $version\"" "$manpage" ||
        fail "the manual page's title line does not carry the version $version"
    help=$("$prefix/bin/tarnwick-cli" --help) || fail "tarnwick-cli --help exits with $?"
    [ -n "$help" ] || fail "tarnwick-cli --help prints nothing"
    # The page's source with the roff escapes of a dash and of the fonts taken out.
    page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$manpage")
    options() { grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | grep -oE -- '--?[[:alpha:]][[:alnum:]-]*' | sort -u; }
    commands=$(printf '%s\n' "$help" | sed -nE 's/^(Usage:)? *tarnwick-cli ([a-z]+).*/\2/p' | sort -u)
    [ -n "$commands" ] || fail "no command found in the usage lines of --help"
    for command in $commands; do
        printf '%s\n' "$page" | grep -qE "^\.(B|TP) *$command\$|^\.B $command\$" ||
            fail "the manual page does not describe the command $command"
    done
    for option in $(printf '%s\n' "$help" | options); do
        printf '%s\n' "$page" | grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" ||
            fail "the manual page does not name the option $option of --help"
    done
    for option in $(printf '%s\n' "$page" | grep -v '^\.\\"' | options); do
        printf '%s\n' "$help" | grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" ||
            fail "the manual page names $option, which --help does not"
    done
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed for the installation in a temporary prefix" >&2
    exit 1
fi
echo "installation laid out and checked"
