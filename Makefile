# Thin wrapper around CMake: `make` builds, `make test` builds and runs every test
# (the normal build with g++ and the sanitizer build with clang), `make demo` builds the
# program and the demo tool and runs the demo, `make fuzz` runs every fuzz harness for
# FUZZ_SECONDS (default 60) and fails on a finding, `make install` installs the program
# (PREFIX, DESTDIR), `make package` makes a .deb, `make test-web` checks the web site in
# headless Chromium (tests/web/run.sh). `make windows` cross-builds for Windows
# (mingw-w64) in build-windows, `make test-windows` runs what it built under wine.
#
# Parallel jobs: one per core, but no more than one per 1.5 GB of available memory
# (tools/parallel_jobs.sh); JOBS=N overrides.
ifeq ($(origin JOBS),undefined)
JOBS := $(shell sh tools/parallel_jobs.sh)
endif
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
WINDOWS_BUILD := build-windows
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
DESTDIR ?=
# Further arguments for every CMake configure step, e.g. CMAKE_ARGS=-DQBX_TESTS=OFF.
CMAKE_ARGS ?=
# Ninja where it is installed, else Make. A build directory keeps the generator it was
# made with, so it is named only for a new one.
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
generator_for = $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)")

.PHONY: all build asan test test-fast test-web demo fuzz fuzz-build bench bench-large install package clean \
        windows windows-build test-windows package-windows

all: build

configure = cmake -S . -B $(BUILD) $(call generator_for,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build:
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS)

asan:
	@cmake -S . -B $(ASAN_BUILD) $(call generator_for,$(ASAN_BUILD)) -DCMAKE_BUILD_TYPE=Debug -DQBX_SANITIZE=ON \
	  -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# A build without GoogleTest has no tests: that fails here instead of passing empty.
test-fast: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test: build asan
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)
	@tests/web/run.sh $(BUILD) --if-present

# Needs node, npm, java and chromium; installs the npm packages of tests/web (npm ci).
# `make test` runs it too where those are there and the packages installed, and says
# what it skipped where not.
test-web: build
	@tests/web/run.sh $(BUILD)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	@cmake --build $(BUILD) --target package

# Only what the demo runs: the program and the tool that writes the demo BBS.
demo:
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target quillbox make_demo_bbs
	@rm -rf $(BUILD)/demo
	@$(BUILD)/make_demo_bbs $(BUILD)/demo >/dev/null
	@echo "== quillbox /A in $(BUILD)/demo/BBS (drive C: is $(BUILD)/demo)"
	@cd $(BUILD)/demo/BBS && QUILLBOX_DRIVE_C=$(CURDIR)/$(BUILD)/demo $(CURDIR)/$(BUILD)/quillbox /A </dev/null | cat
	@for f in $(BUILD)/demo/FILES/*/FILES.BBS; do echo; echo "== $$f"; cat "$$f"; done

# The batch mode's benchmark table (bench/run_bench.sh); bench-large adds N = 1,000,000.
# Where wine and the cross-compiler are installed, quillbox.exe under wine is a row too.
WINDOWS_BENCH := $(if $(and $(shell command -v x86_64-w64-mingw32-g++-posix 2>/dev/null),$(shell command -v wine64 2>/dev/null || command -v wine 2>/dev/null)),windows-build)
bench: build $(WINDOWS_BENCH)
	@bench/run_bench.sh $(BUILD)

bench-large: build
	@bench/run_bench.sh $(BUILD) --large

fuzz-build:
	@cmake -S . -B $(FUZZ_BUILD) $(call generator_for,$(FUZZ_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBX_FUZZ=ON -DQBX_TESTS=OFF \
	  -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run_fuzzers.sh $(FUZZ_BUILD)

# The Windows cross-build with Debian's g++-mingw-w64-x86-64-posix, linked statically.
# Every file of the program compiles for Windows (the POSIX parts of the platform are left
# out) and must: a file that does not fails the build. Until the platform has its Win32
# parts quillbox.exe does not link; `make windows` then names what the link misses.
windows-build:
	@cmake -S . -B $(WINDOWS_BUILD) $(call generator_for,$(WINDOWS_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(CMAKE_ARGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) -- $(keep_going)

# Ninja's and Make's ways of going on past a failure, so that every failing file is named.
keep_going = $(if $(findstring Ninja,$(or $(shell grep -s '^CMAKE_GENERATOR:' $(WINDOWS_BUILD)/CMakeCache.txt),$(GENERATOR))),-k 0,-k)

windows: windows-build
	@if cmake --build $(WINDOWS_BUILD) --target quillbox -j $(JOBS) >$(WINDOWS_BUILD)/quillbox.exe.log 2>&1; then \
	  echo "== $(WINDOWS_BUILD)/quillbox.exe"; \
	else \
	  echo "== quillbox.exe does not link. Missing:"; \
	  grep -oE "undefined reference to \`[^']+'" $(WINDOWS_BUILD)/quillbox.exe.log | \
	    sed -E "s/undefined reference to .//; s/'$$//; s/\(.*//; s/\[abi:cxx11\]//" | sort -u | \
	    tr '\n' ' ' | fold -s -w 88 | sed 's/^/   /'; \
	  echo; echo "   (the linker's messages: $(WINDOWS_BUILD)/quillbox.exe.log)"; \
	fi

# build-windows/quillbox-VERSION-win64.zip: quillbox.exe without its debugging symbols,
# README.txt and quillbox.txt (the manual page as text), both with CR LF line ends.
WINDOWS_PACKAGE_DIR := $(WINDOWS_BUILD)/package
package-windows: windows
	@version=$$(sed -n 's/^project(quillbox VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt); \
	  name=quillbox-$$version-win64; dir=$(WINDOWS_PACKAGE_DIR)/$$name; \
	  rm -rf $(WINDOWS_PACKAGE_DIR) && mkdir -p $$dir && \
	  x86_64-w64-mingw32-strip -o $$dir/quillbox.exe $(WINDOWS_BUILD)/quillbox.exe && \
	  sed 's/$$/\r/' README.md >$$dir/README.txt && \
	  groff -t -man -Tascii -P-cbou man/quillbox.1 2>/dev/null | sed 's/$$/\r/' >$$dir/quillbox.txt && \
	  test -s $$dir/quillbox.txt && \
	  (cd $(WINDOWS_PACKAGE_DIR) && cmake -E tar cf ../$$name.zip --format=zip $$name) && \
	  echo "== $(WINDOWS_BUILD)/$$name.zip"

# Every test that builds for Windows, under wine (cmake/wine_run.sh: a private wine prefix
# in build-windows, one wineserver for the run, no display, a time limit per program).
# The end-to-end checks compare with the Linux build's lists, so that is built too.
test-windows: windows-build build
	@cd $(WINDOWS_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
