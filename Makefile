# Front door: `make test` sets up a fresh Debian machine, builds and runs every test;
# `make run` builds and starts the desktop program; `make install PREFIX=...` builds and
# installs both programs, the desktop entry, the icon and the manual page (DESTDIR is honoured);
# `make fuzz` builds the fuzz targets with clang and runs each for FUZZ_SECONDS (not part of
# `make test`); `make gates` runs the checks CI adds to `make test` (format-check, tidy,
# test-asan, test-tsan, fuzz; see "Gates" in README.md); `make icons` renders the icon's PNG
# sizes from its SVG (needs rsvg-convert);
# `make screenshots` renders every window and box on Xvfb into docs/screenshots/;
# `make test-windows`
# cross-builds the Windows executables with mingw-w64 and runs their tests under Wine (with
# QT_MINGW=<prefix of a Qt 6 for mingw-w64> also the desktop program and its window tests);
# `make windows-dist QT_MINGW=...` lays out the folder a Windows user runs, in build-win/dist.

BUILD_DIR ?= build
# The compiler cache (ccache, in PACKAGES) keeps its entries inside the clone, in build-cache/
# (beside the build folders; `make clean` keeps it): the first build of `make test` fills it and
# the gates' builds of the same sources reuse it. Paths are taken relative to the clone, so
# another folder hits the same entries. Each build folder is configured with it once `deps`
# has installed it.
export CCACHE_DIR ?= $(CURDIR)/build-cache/ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
LAUNCHER = $$(command -v ccache >/dev/null && \
              echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI builds with WERROR=ON (warnings fail the build); a user's build keeps them as warnings.
WERROR ?= OFF
PACKAGES := cmake ninja-build g++ pkg-config ccache qt6-base-dev libglib2.0-dev libblkid-dev \
            libgtest-dev libgmock-dev libcli11-dev
RUN_PACKAGES := $(PACKAGES) qt6-qpa-plugins
# Extra packages for the root-only platform tests (FAT and exFAT images over FUSE), the
# installation test (the entries' validators, the manual page's renderer), a private session
# bus for the file-manager test, the locales whose date formats the tests read, and the
# window tests' second run on a real X server with a window manager (Xvfb, openbox, xprop to
# see it has started).
TEST_PACKAGES := dosfstools exfatprogs fusefat exfat-fuse fuse3 xvfb xauth openbox x11-utils \
                 desktop-file-utils groff-base dbus-daemon appstream locales-all
PREFIX ?= /usr/local
ICON_SIZES := 16 32 48 64 128 256
# The fuzz targets: clang with libFuzzer and the sanitizers, in a build folder of their own.
FUZZ_PACKAGES := clang libclang-rt-dev
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_textfile fuzz_tasklist fuzz_settings fuzz_runlog

# Windows: engine, model, the Win32 platform, tarnwick-cli.exe and the Qt-free tests, built
# with mingw-w64 and run under Wine without a display. Wine keeps its prefix (its drive C:,
# labelled TARNWICK-C) and the desktop trash that stands for its Recycle Bin inside the
# build folder; drive R: is a removable drive (it has no Recycle Bin).
WIN_DIR ?= build-win
WIN_PACKAGES := mingw-w64 wine wine64 googletest
# The desktop program needs a Qt 6 built for mingw-w64 (Debian has none: .ci/run unpacks the
# shared one; tools/build-qt-mingw.sh builds one from Debian's source). With it, the build
# loads Qt's toolchain file, which chains ours, and the host's moc, rcc and uic of the same
# Qt version.
QT_MINGW ?=
ifneq ($(strip $(QT_MINGW)),)
WIN_TOOLCHAIN := $(abspath $(QT_MINGW))/lib/cmake/Qt6/qt.toolchain.cmake
WIN_CMAKE_FLAGS := -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) \
                   -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DTARNWICK_BUILD_GUI=ON
WIN_PACKAGES += qt6-base-dev-tools
else
WIN_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64.cmake
WIN_CMAKE_FLAGS := -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) -DTARNWICK_BUILD_GUI=OFF
endif
WINE := /usr/lib/wine/wine64
WINESERVER := /usr/lib/wine/wineserver
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WIN_DIR)/wineprefix XDG_DATA_HOME=$(CURDIR)/$(WIN_DIR)/xdg \
           WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= WAYLAND_DISPLAY= \
           LC_ALL=C.UTF-8 TZ=UTC

# `make screenshots` renders every window and box on Xvfb into docs/screenshots/.
SHOT_PACKAGES := xvfb xauth openbox x11-utils imagemagick
SHOT_DIR ?= docs/screenshots

.PHONY: all deps deps-all test run build configure clean fuzz install icons test-windows windows-build \
        tidy-windows \
        windows-dist screenshots
.PHONY: test-unit test-display test-nonroot format-check format tidy test-asan test-tsan gates
.PHONY: package test-package
.PHONY: windows-installer test-windows-installer

all: build

deps:
	@missing=""; for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	    dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = 0 ]; then \
	        echo "Installing:$$missing"; \
	        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	    else \
	        echo "Missing packages. Run: sudo apt-get install -y$$missing"; exit 1; \
	    fi; \
	fi

# Every package any target here needs, at once (CI's first stage; QT_MINGW as for the Windows
# targets).
deps-all:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(TEST_PACKAGES) $(FORMAT_PACKAGES) \
	    $(TIDY_PACKAGES) $(FUZZ_PACKAGES) $(PACKAGE_PACKAGES) $(WIN_PACKAGES) nsis zstd"

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	    -DTARNWICK_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: EXTRA_PACKAGES = $(TEST_PACKAGES) $(FORMAT_PACKAGES)
test: build
	@$(MAKE) --no-print-directory format-check
	@$(MAKE) --no-print-directory test-unit
	@$(MAKE) --no-print-directory test-display
	@$(MAKE) --no-print-directory test-nonroot

# The steps of `make test` after the build, one by one (CI times each): every test but the
# real-display runs; then those, which wait on a window manager that can lag under load, so
# each has a second try.
test-unit:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE display
test-display:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L display --repeat until-pass:2

# The unit tests (label "unit") once more as user 65534, when the first pass ran as root:
# the permission and read-only cases skip as root, as root may write any file. ctest runs in
# a scratch folder of that user's (it writes its log beside the tests it reads), which also
# stands for the user's home and temporary folder. Where that user cannot reach the build
# folder (a clone in a private folder), the tests and the program they start are copied there
# (tests/nonroot_copy.sh).
NONROOT := setpriv --reuid=65534 --regid=65534 --clear-groups
test-nonroot:
	@if [ "$$(id -u)" != 0 ]; then echo "test-nonroot: not root, the first pass ran them"; exit 0; fi; \
	build="$(abspath $(BUILD_DIR))"; \
	scratch="$$(mktemp -d /tmp/tarnwick-nonroot.XXXXXX)"; chmod 755 "$$scratch"; \
	mkdir -p "$$scratch/home" "$$scratch/tmp" "$$scratch/run"; tests="$$build/tests"; cli=; \
	if ! $(NONROOT) test -r "$$build/tests/CTestTestfile.cmake"; then \
	    echo "test-nonroot: user 65534 cannot reach $$build: the tests run from a copy in $$scratch"; \
	    bash tests/nonroot_copy.sh "$$build" "$$scratch/build" || { rm -rf "$$scratch"; exit 1; }; \
	    tests="$$scratch/build/tests"; cli="$$scratch/build/cli/tarnwick-cli"; \
	fi; \
	chown -R 65534:65534 "$$scratch/home" "$$scratch/tmp" "$$scratch/run"; \
	printf 'subdirs("%s")\n' "$$tests" >"$$scratch/run/CTestTestfile.cmake"; \
	echo "== the unit tests as user 65534"; \
	status=0; (cd "$$scratch/run" && env -u XDG_RUNTIME_DIR -u XDG_DATA_HOME -u XDG_CONFIG_HOME \
	    -u XDG_CACHE_HOME -u DBUS_SESSION_BUS_ADDRESS HOME="$$scratch/home" \
	    TMPDIR="$$scratch/tmp" TARNWICK_CLI="$$cli" $(NONROOT) ctest --output-on-failure \
	    -j $(JOBS) -L unit) || status=$$?; \
	rm -rf "$$scratch"; exit $$status

# Every C++ file in the tree is as clang-format leaves it (.clang-format); the version is
# pinned, as another one formats some constructs differently. `make format` rewrites them.
CLANG_VERSION := 14
FORMAT_PACKAGES := clang-format-$(CLANG_VERSION)
FORMAT_FILES = git ls-files -z -- '*.cpp' '*.h'
format-check: EXTRA_PACKAGES = $(FORMAT_PACKAGES)
format-check: deps
	@$(FORMAT_FILES) | xargs -0 clang-format-$(CLANG_VERSION) --dry-run --Werror \
	    || { echo "format-check: run 'make format' (clang-format-$(CLANG_VERSION))"; exit 1; }
	@echo "format-check: clean"

format: EXTRA_PACKAGES = $(FORMAT_PACKAGES)
format: deps
	@$(FORMAT_FILES) | xargs -0 clang-format-$(CLANG_VERSION) -i

# clang-tidy (.clang-tidy) over the libraries' and the tests' sources, from the build folder's
# compile commands; any finding fails it. The desktop program's sources need their generated
# files, so the build comes first.
TIDY_PACKAGES := clang-tidy-$(CLANG_VERSION)
TIDY_FILES := ^$(CURDIR)/(platform|model|engine|compare|editor|gui|app|cli|tests)/
tidy: EXTRA_PACKAGES = $(TIDY_PACKAGES)
tidy: build
	run-clang-tidy-$(CLANG_VERSION) -p $(BUILD_DIR) -j $(JOBS) -quiet -extra-arg=-Wno-error \
	    '$(TIDY_FILES)' \
	    >$(BUILD_DIR)/tidy.log 2>&1 \
	    || { sed 's/\x1b\[[0-9;]*m//g' $(BUILD_DIR)/tidy.log | grep -E 'warning:|error:'; \
	         echo "tidy: findings above (all in $(BUILD_DIR)/tidy.log)"; exit 1; }
	@echo "tidy: clean"

# The Qt-free libraries, their tests and the fuzz targets' seed replays built with the address
# and undefined-behaviour sanitizers, in a build folder of their own; any report fails the run.
ASAN_DIR ?= build-asan
test-asan: EXTRA_PACKAGES = $(TEST_PACKAGES)
test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	    $(LAUNCHER) \
	    -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_GUI=OFF -DTARNWICK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The thread sanitizer over what runs threads: the platform, engine and command-line tests
# (their runs with the file workers and the read-ahead, a Ctrl+C in the middle of a run) and
# the command line's runs in every copy mode against the same runs on one thread, each with
# four file workers. A report fails the run. Only those tests and the program are built.
TSAN_DIR ?= build-tsan
TSAN_TESTS := test_platform test_engine test_cli
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
            TARNWICK_FILE_WORKERS=4 LC_ALL=C.UTF-8 TZ=UTC
test-tsan: EXTRA_PACKAGES = $(TEST_PACKAGES)
test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	    -DTARNWICK_TSAN=ON -DTARNWICK_BUILD_GUI=OFF -DTARNWICK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS) tarnwick-cli
	@for t in $(TSAN_TESTS); do \
	    echo "== $$t"; \
	    (cd $(TSAN_DIR)/tests && $(TSAN_ENV) ./$$t --gtest_brief=1) || exit 1; \
	done
	@echo "== the command line in every copy mode, four workers against none"
	@$(TSAN_ENV) bash tests/cli/same_outputs.sh $(TSAN_DIR)/cli/tarnwick-cli \
	    $(TSAN_DIR)/cli/tarnwick-cli TARNWICK_FILE_WORKERS=4 TARNWICK_FILE_WORKERS=0

# What CI runs besides `make test`, each failing the run (one after the other: each names
# the packages it needs).
gates:
	@$(MAKE) --no-print-directory format-check
	@$(MAKE) --no-print-directory tidy
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-tsan
	@$(MAKE) --no-print-directory fuzz

run: EXTRA_PACKAGES = qt6-qpa-plugins
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display: the window cannot open here; use $(BUILD_DIR)/cli/tarnwick-cli run LIST.tsk instead."; \
	else \
	    $(BUILD_DIR)/app/tarnwick; \
	fi

# Only the installed programs are built; the prefix is the configured install prefix too.
install: EXTRA_PACKAGES = qt6-qpa-plugins
install: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	    -DCMAKE_INSTALL_PREFIX="$(abspath $(PREFIX))" >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tarnwick tarnwick-cli
	cmake --install $(BUILD_DIR)

screenshots: EXTRA_PACKAGES = $(SHOT_PACKAGES)
screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tarnwick-screenshots
	LC_ALL=C.UTF-8 TZ=UTC bash tests/display/ondisplay.sh \
	    $(BUILD_DIR)/tests/tarnwick-screenshots $(SHOT_DIR)

# The Debian package $(BUILD_DIR)/tarnwick_<version>_<arch>.deb: CPack packs what `make
# install` installs, under /usr; dpkg-shlibdeps (dpkg-dev) works out its dependencies.
# `make test-package` (root, changes the machine: for CI) checks it with lintian, installs it
# with apt-get, checks the installed programs and data and removes it again.
PACKAGE_PACKAGES := dpkg-dev file desktop-file-utils appstream lintian
package: EXTRA_PACKAGES = $(PACKAGE_PACKAGES)
package: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tarnwick tarnwick-cli
	cd $(BUILD_DIR) && cpack

test-package: package
	bash tests/packaging/deb_smoke.sh $(BUILD_DIR)

# A development step: the PNGs and the Windows icon made of them are committed, so a build
# needs no converter (ImageMagick's convert makes the .ico).
icons:
	@for s in $(ICON_SIZES); do \
	    rsvg-convert -w $$s -h $$s data/icons/tarnwick.svg -o data/icons/tarnwick-$$s.png || exit 1; \
	done
	convert $(foreach s,$(ICON_SIZES),data/icons/tarnwick-$(s).png) data/icons/tarnwick.ico

# Each target starts from the seeds in fuzz/corpus and keeps what it finds in
# $(FUZZ_DIR)/corpus; a failing input is left as $(FUZZ_DIR)/TARGET-crash-* and stops the run.
fuzz: EXTRA_PACKAGES = $(FUZZ_PACKAGES)
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	    -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_BUILD_FUZZ=ON -DTARNWICK_BUILD_GUI=OFF \
	    -DTARNWICK_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_DIR)/corpus/$$t; \
	    echo "== $$t: $(FUZZ_SECONDS) s"; \
	    LC_ALL=C.UTF-8 TZ=UTC $(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) \
	        -max_len=65536 -print_final_stats=0 -artifact_prefix=$(FUZZ_DIR)/$$t- \
	        $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t 2>$(FUZZ_DIR)/$$t.log \
	        || { tail -n 40 $(FUZZ_DIR)/$$t.log; exit 1; }; \
	    tail -n 1 $(FUZZ_DIR)/$$t.log; \
	done

# A build folder configured for the other toolchain (with or without Qt) starts afresh.
windows-build: EXTRA_PACKAGES = $(WIN_PACKAGES)
windows-build: deps
	@if [ -f $(WIN_DIR)/CMakeCache.txt ] && \
	    ! grep -qxF 'CMAKE_TOOLCHAIN_FILE:FILEPATH=$(WIN_TOOLCHAIN)' $(WIN_DIR)/CMakeCache.txt; then \
	    rm -rf $(WIN_DIR)/CMakeCache.txt $(WIN_DIR)/CMakeFiles; \
	fi
	@cmake -S . -B $(WIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WIN_CMAKE_FLAGS) $(LAUNCHER) \
	    -DTARNWICK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(WIN_DIR) -j $(JOBS)

# Wine's null display driver stands in for a desktop, so windows can be made offscreen.
test-windows: windows-build
	@mkdir -p $(WIN_DIR)/xdg $(WIN_DIR)/removable
	@if [ ! -f $(WIN_DIR)/wineprefix/system.reg ]; then \
	    echo "Preparing Wine in $(WIN_DIR)/wineprefix (the first start takes a while)"; \
	    $(WINE_ENV) $(WINE) wineboot --init >/dev/null 2>&1; \
	    $(WINE_ENV) $(WINE) reg add 'HKLM\Software\Wine\Drives' /v r: /t REG_SZ /d floppy /f \
	        >/dev/null 2>&1; \
	    $(WINE_ENV) $(WINE) reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f \
	        >/dev/null 2>&1; \
	    $(WINE_ENV) $(WINESERVER) -w; \
	fi
	@ln -sfn $(CURDIR)/$(WIN_DIR)/removable $(WIN_DIR)/wineprefix/dosdevices/r:
	@printf 'TARNWICK-C' >$(WIN_DIR)/wineprefix/drive_c/.windows-label
	cd $(WIN_DIR) && $(WINE_ENV) ctest --output-on-failure
	@$(WINE_ENV) $(WINESERVER) -k 2>/dev/null || true
	@if [ -z "$(strip $(QT_MINGW))" ]; then \
	    echo "SKIPPED: the desktop program tarnwick.exe and its window tests (no Qt for mingw-w64; give QT_MINGW=<prefix>)"; \
	fi

# clang-tidy over the Win32 platform, which only the Windows build compiles, from its compile
# commands (CI runs it after that build). clang is told the mingw-w64 target and the C++
# library folders of the compiler in those commands, whose versioned folder ("12-posix") it
# does not find by itself.
TIDY_WIN_FILES := ^$(CURDIR)/platform/win32/
TIDY_WIN_INCLUDES = $$(echo | x86_64-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 | \
                      sed -n '/search starts here/,/End of search/p' | \
                      sed -n 's|^ \(/.*/include/c++.*\)|-extra-arg=-isystem\1|p')
tidy-windows: EXTRA_PACKAGES = $(TIDY_PACKAGES)
tidy-windows: windows-build
	run-clang-tidy-$(CLANG_VERSION) -p $(WIN_DIR) -j $(JOBS) -quiet -extra-arg=-Wno-error \
	    -extra-arg=--target=x86_64-w64-mingw32 $(TIDY_WIN_INCLUDES) '$(TIDY_WIN_FILES)' \
	    >$(WIN_DIR)/tidy.log 2>&1 \
	    || { sed 's/\x1b\[[0-9;]*m//g' $(WIN_DIR)/tidy.log | grep -E 'warning:|error:'; \
	         echo "tidy-windows: findings above (all in $(WIN_DIR)/tidy.log)"; exit 1; }
	@echo "tidy-windows: clean"

windows-dist: windows-build
	@if [ -z "$(strip $(QT_MINGW))" ]; then \
	    echo "windows-dist needs a Qt for mingw-w64: make windows-dist QT_MINGW=<prefix>"; exit 1; \
	fi
	@cmake --build $(WIN_DIR) --target windows-dist
	@echo "The Windows program folder: $(WIN_DIR)/dist"

# The Windows installer $(WIN_DIR)/tarnwick-<version>-setup.exe, built with NSIS from the
# folder `make windows-dist` lays out; `make test-windows-installer` installs it silently in
# a fresh Wine prefix of its own, runs tarnwick-cli.exe from Program Files and uninstalls it.
WIN_DIST_DIR ?= $(WIN_DIR)/dist
windows-installer: windows-dist
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES=nsis
	bash packaging/windows/build_installer.sh $(WIN_DIR) $(WIN_DIST_DIR)

test-windows-installer: windows-installer
	WINE=$(WINE) WINESERVER=$(WINESERVER) \
	    bash tests/packaging/windows_installer_smoke.sh $(WIN_DIR) $(WIN_DIST_DIR)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(WIN_DIR) $(ASAN_DIR) $(TSAN_DIR)
