# make run: install what is missing, build, start Vantory.
# make test: install what is missing, build, run every test.
# make bench: build (Release) and run the benchmarks.
# make bench-wayland: the same, only the Wayland backend's figures on sway.
# make install: installs the program, its desktop entry and icons (PREFIX).
# make deb: builds a Debian package of the program in build/.
# make test-sanitize: the unit and end-to-end tests under ASan and UBSan
#   (clang, in build-sanitize), then every fuzz target for 10 s.
# make fuzz: every fuzz target for FUZZ_SECONDS (default 300).

BUILD ?= build
BENCH_BUILD ?= build-release
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# Every clone shares one compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

DEB_PACKAGES = build-essential binutils dpkg-dev cmake ninja-build pkg-config ccache \
  libre2-dev nlohmann-json3-dev libsimdjson-dev libcpp-httplib-dev libmicrohttpd-dev libssl-dev libutf8proc-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libleptonica-dev libtesseract-dev tesseract-ocr-eng libheif-dev libexif-dev \
  chromium \
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev \
  libx11-dev libx11-xcb-dev libxfixes-dev libxtst-dev libxi-dev \
  xvfb openbox dbus dbus-daemon libglib2.0-bin x11-utils xclip xdotool xterm stterm \
  sway xwayland wl-clipboard grim libwayland-dev libxkbcommon-dev libgtk-layer-shell-dev wayland-protocols \
  mutter gnome-settings-daemon-common python3-gi at-spi2-core gir1.2-atspi-2.0 \
  kwin-wayland qtwayland5 plasma-wayland-protocols \
  clang libclang-rt-14-dev

SUDO = $(if $(filter 0,$(shell id -u)),,sudo)

SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 300
# Leaks of the test programs count; a program ended through its Quit path
# leaves by _Exit and is not checked for them.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: run test bench bench-wayland build program deps node-deps configure clean install deb test-sanitize build-sanitize fuzz

# Only the program and its modules; on a built tree that has not changed
# this takes well under a second.
run: deps program
	./$(BUILD)/vantory

test: deps node-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	node --test --test-concurrency=1 tests/e2e/ tests/browser/ tests/desktop/

# Figures come from a Release build of their own.
bench: deps node-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./bench/run $(BENCH_BUILD)

# The Wayland backend's figures alone, on headless sway.
bench-wayland: deps node-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	node bench/desktop_wayland.mjs $(BENCH_BUILD)

# The packages are looked at again only when their list or the system's
# package database changed since the last look.
DEPS_LIST = $(BUILD)/.deps-list
DEPS_STAMP = $(BUILD)/.deps-checked
$(shell mkdir -p $(BUILD); echo '$(DEB_PACKAGES)' | cmp -s - $(DEPS_LIST) || echo '$(DEB_PACKAGES)' > $(DEPS_LIST))

deps: $(DEPS_STAMP)

$(DEPS_STAMP): $(DEPS_LIST) $(wildcard /var/lib/dpkg/status)
	@missing=$$(for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	command -v node >/dev/null || missing="$$missing nodejs"; \
	command -v npm >/dev/null || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
	@touch $@

node-deps: node_modules/.installed

node_modules/.installed: package.json package-lock.json
	npm ci --no-audit --no-fund
	touch $@

configure: $(BUILD)/CMakeCache.txt

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

program: configure
	cmake --build $(BUILD) -j $(JOBS) --target vantory vantory_desktop vantory_pictures

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: build
	cd $(BUILD) && cpack -G DEB

build-sanitize: deps
	test -f $(SANITIZE_BUILD)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVANTORY_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: node-deps build-sanitize
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)
	$(SANITIZE_ENV) VANTORY_SANITIZED=1 VANTORY_BINARY=$(abspath $(SANITIZE_BUILD))/vantory \
	  node --test --test-concurrency=1 tests/e2e/
	$(SANITIZE_ENV) ./fuzz/run $(SANITIZE_BUILD) 10

fuzz: build-sanitize
	$(SANITIZE_ENV) ./fuzz/run $(SANITIZE_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
