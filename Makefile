# Front door: `make test` sets up a fresh Debian machine, builds and runs every test;
# `make run` builds and starts the desktop program.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev libglib2.0-dev libblkid-dev \
            libgtest-dev libgmock-dev
RUN_PACKAGES := $(PACKAGES) qt6-qpa-plugins
# Extra packages for the root-only platform tests (FAT and exFAT images over FUSE).
TEST_PACKAGES := dosfstools exfatprogs fusefat exfat-fuse fuse3 xvfb xauth

.PHONY: all deps test run build configure clean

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

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: EXTRA_PACKAGES = $(TEST_PACKAGES)
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: EXTRA_PACKAGES = qt6-qpa-plugins
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display: the window cannot open here; use $(BUILD_DIR)/cli/tarnwick-cli run LIST.tsk instead."; \
	else \
	    $(BUILD_DIR)/app/tarnwick; \
	fi

clean:
	rm -rf $(BUILD_DIR)
