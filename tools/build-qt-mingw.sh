#!/usr/bin/env bash
# Builds the Qt 6 that the Windows desktop program links: qtbase 6.4.2 from Debian's own
# source package, cross-compiled with mingw-w64 (posix thread model) into PREFIX, with Core,
# Gui, Widgets, Test, the windows and offscreen platforms and the Windows styles, shared.
# About 50 minutes on 2 cores.
#
#   tools/build-qt-mingw.sh PREFIX [WORK]      (WORK defaults to ./qt-mingw-work)
#   make test-windows QT_MINGW=PREFIX
#
# Packages (Debian 12) are installed when run as root, else listed. The source comes through
# apt with a deb-src list of this script's own (beside the system's deb entries), so the
# system's sources stay as they are.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 PREFIX [WORK]" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd -P)
prefix=$(realpath -m "$1")
work=$(realpath -m "${2:-qt-mingw-work}")
jobs=${JOBS:-2}
qt_source_version=6.4.2+dfsg-10
packages=(g++-mingw-w64-x86-64-posix cmake ninja-build perl python3 dpkg-dev patch
          qt6-base-dev-tools)

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "Missing packages. Run: sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# 1. The source: the system's Debian entries, as deb-src, in an apt state of our own.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
fi
for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    sed 's/^Types:.*$/Types: deb-src/' "$list" >"$apt_dir/sources.list.d/$(basename "$list")"
done
for list in /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n 's/^deb[[:space:]]/deb-src /p' "$list" >"$apt_dir/sources.list.d/$(basename "$list")"
done
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
             -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-6.4.2*' | head -n 1)
if [ -z "$source_dir" ]; then
    apt-get "${apt_options[@]}" update -qq
    (cd "$work" && apt-get "${apt_options[@]}" source --only-source "qt6-base=$qt_source_version")
    source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-6.4.2*' | head -n 1)
fi
if [ -z "$source_dir" ]; then
    echo "No qt6-base source unpacked in $work" >&2
    exit 1
fi

# 2. The one patch: with Direct2D off, the windows platform still used the DirectWrite font
#    database that QtGui builds only with Direct2D.
patch_file=$repo/tools/qtbase-mingw-no-direct2d.patch
if patch -d "$source_dir" -p1 --dry-run -R -s -f <"$patch_file" >/dev/null 2>&1; then
    echo "Patch already applied"
else
    patch -d "$source_dir" -p1 <"$patch_file"
fi

# 3. Configure, from an empty build folder. INPUT_opengl=no (not FEATURE_opengl=OFF) turns
#    dynamic OpenGL off, which does not build here; tablet support needs headers Debian's
#    source drops.
build_dir=$work/build-qtbase
rm -rf "$build_dir"
cmake -G Ninja -S "$source_dir" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_direct2d=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_pkg_config=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF

# 4. Build and install, stripped.
cmake --build "$build_dir" -j "$jobs"
cmake --install "$build_dir" --strip

# 5. Relocatable: the toolchain Qt was configured with goes beside Qt's own toolchain file,
#    which then names it relative to itself, and no installed text names the build folder.
qt_cmake=$prefix/lib/cmake/Qt6
cp "$repo/cmake/mingw-w64.cmake" "$qt_cmake/mingw-w64-posix.toolchain.cmake"
sed -i "s|\"$repo/cmake/mingw-w64.cmake\"|\"\${CMAKE_CURRENT_LIST_DIR}/mingw-w64-posix.toolchain.cmake\"|" \
    "$qt_cmake/qt.toolchain.cmake"
grep -rlIF "$build_dir" "$prefix" | while read -r file; do
    sed -i "s|$build_dir|$prefix|g" "$file"
done
echo "Qt for mingw-w64 in $prefix: make test-windows QT_MINGW=$prefix"
