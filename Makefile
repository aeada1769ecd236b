# make run: install what is missing, build, start Vantory.
# make test: install what is missing, build, run every test.
# make bench: build (Release) and run the benchmarks.

BUILD ?= build
BENCH_BUILD ?= build-release
JOBS ?= $(shell nproc)

DEB_PACKAGES = build-essential cmake pkg-config ccache \
  libre2-dev nlohmann-json3-dev libsimdjson-dev libcpp-httplib-dev libssl-dev libutf8proc-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libleptonica-dev libtesseract-dev tesseract-ocr-eng \
  chromium

SUDO = $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: run test bench build deps node-deps configure clean

run: deps build
	./$(BUILD)/vantory

test: deps node-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	node --test --test-concurrency=1 tests/e2e/ tests/browser/

# Figures come from a Release build of their own.
bench: deps node-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./bench/run $(BENCH_BUILD)

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	command -v node >/dev/null || missing="$$missing nodejs"; \
	command -v npm >/dev/null || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

node-deps: node_modules/.installed

node_modules/.installed: package.json package-lock.json
	npm ci --no-audit --no-fund
	touch $@

configure: $(BUILD)/CMakeCache.txt

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD)
