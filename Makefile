# The two front-door commands: `make run` builds and plays the game, `make test` builds
# and runs every test. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps build run demo package test quick-test clean

all: build

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps test

# The game alone needs only the build packages; the tests are configured by `make test`.
# A plain build does not treat warnings as errors: a newer compiler may add warnings.
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLIX_WERROR=OFF

build: deps
	$(CONFIGURE) -DTUMBLIX_TESTS=OFF -DTUMBLIX_REPRODUCIBLE=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tumblix

# The game reads Res/ from its working directory, which is this folder.
run: build
	./$(BUILD)/tumblix

# The Debian package, build/tumblix_<version>_<arch>.deb. The same sources give the same
# bytes wherever they are built: the build paths are mapped out of the program, every
# time in the package is the last commit's, and the umask is fixed because the archive
# members take their modes from the files cpack writes.
package: deps
	scripts/install-deps package
	$(CONFIGURE) -DTUMBLIX_TESTS=OFF -DTUMBLIX_REPRODUCIBLE=ON
	umask 022 && cmake --build $(BUILD) -j $(JOBS) --target package

# The window backend's demo: draws a test picture and echoes input; Esc ends it.
demo: test-deps
	$(CONFIGURE) -DTUMBLIX_TESTS=ON -DTUMBLIX_REPRODUCIBLE=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tumblix_sdl_demo
	./$(BUILD)/tests/tumblix_sdl_demo

# Every test: the normal build, the other build configurations, the sanitizer builds and a
# bounded fuzzing run.
test: test-deps
	scripts/run-tests all

# Only the normal build's tests (faster while developing).
quick-test: test-deps
	scripts/run-tests normal

clean:
	rm -rf $(BUILD)
