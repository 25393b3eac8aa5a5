# The two front-door commands: `make run` builds and plays the game, `make test` builds
# and runs every test. Both install missing Debian packages first.
# Each command that configures the build differently has a folder of its own, so that
# switching between them rebuilds nothing: the game in $(BUILD), the package in
# $(PACKAGE_BUILD), the demo in $(DEMO_BUILD); scripts/run-tests keeps its own (build-test
# and one for each other stage).
BUILD ?= build
PACKAGE_BUILD ?= build-package
DEMO_BUILD ?= build-demo
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps build run demo package test quick-test clean

all: build

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps test

# The game alone needs only the build packages; the tests are configured by `make test`.
# A plain build does not treat warnings as errors: a newer compiler may add warnings.
CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLIX_WERROR=OFF

# Everything that is installed (the compressed man page too), so that
# `cmake --install $(BUILD)` works after `make run`.
build: deps
	$(CONFIGURE) -B $(BUILD) -DTUMBLIX_TESTS=OFF -DTUMBLIX_REPRODUCIBLE=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The game reads Res/ from its working directory, which is this folder.
run: build
	./$(BUILD)/tumblix

# The Debian package, built in $(PACKAGE_BUILD) and moved to $(BUILD)/tumblix_<version>_<arch>.deb.
# The same sources give the same bytes wherever they are built: the build paths are mapped
# out of the program, every time in the package is the last commit's, and the umask is
# fixed because the archive members take their modes from the files cpack writes.
package: deps
	scripts/install-deps package
	$(CONFIGURE) -B $(PACKAGE_BUILD) -DTUMBLIX_TESTS=OFF -DTUMBLIX_REPRODUCIBLE=ON
	rm -f $(PACKAGE_BUILD)/tumblix_*.deb
	umask 022 && cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package
	mkdir -p $(BUILD)
	mv $(PACKAGE_BUILD)/tumblix_*.deb $(BUILD)/

# The window backend's demo: draws a test picture and echoes input; Esc ends it.
demo: test-deps
	$(CONFIGURE) -B $(DEMO_BUILD) -DTUMBLIX_TESTS=ON -DTUMBLIX_REPRODUCIBLE=OFF
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target tumblix_sdl_demo
	./$(DEMO_BUILD)/tests/tumblix_sdl_demo

# Every test: the normal build, the other build configurations, the sanitizer builds and a
# bounded fuzzing run.
test: test-deps
	scripts/run-tests all

# Only the normal build's tests (faster while developing).
quick-test: test-deps
	scripts/run-tests normal

# Every build folder, the test stages' too.
clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD) $(DEMO_BUILD) build-*/
