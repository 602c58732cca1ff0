#!/usr/bin/env bash
# Builds BUILD_DIR/tarnwick-<version>-setup.exe with makensis from the deployable folder DIST
# (what `make windows-dist` lays out). The version is the project's, from BUILD_DIR's CMake
# cache. The file lists that the installer script includes are written here, so that the
# uninstaller removes exactly the files the installer put in place. Needs makensis (nsis).
#
# Usage: build_installer.sh BUILD_DIR DIST
set -euo pipefail

build=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "no usable project version in $build/CMakeCache.txt: '$version'" >&2; exit 1; }
for program in tarnwick.exe tarnwick-cli.exe; do
    [ -f "$dist/$program" ] || { echo "$dist has no $program (make windows-dist)" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "makensis is not installed (package nsis)" >&2; exit 1; }

# The version as Windows' version resources want it: four numbers.
IFS=. read -r -a parts <<<"$version"
while [ "${#parts[@]}" -lt 4 ]; do parts+=(0); done
version4=$(IFS=.; echo "${parts[*]}")

files=$build/installer
rm -rf "$files"
mkdir -p "$files"
: >"$files/install.nsh"
: >"$files/uninstall.nsh"
# Folders first on install, files before their folder on uninstall (deepest last to go).
while IFS= read -r -d '' folder; do
    relative=${folder#"$dist"}
    relative=${relative#/}
    case "$relative" in *[\"\$\`]*) echo "a name the installer cannot carry: $relative" >&2; exit 1 ;; esac
    windows=${relative//\//\\}
    printf 'SetOutPath "$INSTDIR%s"\n' "${windows:+\\$windows}" >>"$files/install.nsh"
    while IFS= read -r -d '' file; do
        name=${file##*/}
        case "$name" in *[\"\$\`]*) echo "a name the installer cannot carry: $name" >&2; exit 1 ;; esac
        printf 'File "%s"\n' "$file" >>"$files/install.nsh"
        printf 'Delete "$INSTDIR%s\\%s"\n' "${windows:+\\$windows}" "$name" >>"$files/uninstall.nsh"
    done < <(find "$folder" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
done < <(find "$dist" -type d -print0 | sort -z)
while IFS= read -r -d '' folder; do
    relative=${folder#"$dist"/}
    printf 'RMDir "$INSTDIR\\%s"\n' "${relative//\//\\}" >>"$files/uninstall.nsh"
done < <(find "$dist" -mindepth 1 -type d -print0 | sort -rz)
printf 'SetOutPath "$INSTDIR"\n' >>"$files/install.nsh"

out=$build/tarnwick-$version-setup.exe
makensis -V2 -NOCD -DVERSION="$version" -DVERSION4="$version4" -DOUTFILE="$out" \
    -DFILES="$files" -DICON="$here/../../data/icons/tarnwick.ico" "$here/tarnwick.nsi"
echo "$out"
