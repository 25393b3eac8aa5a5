# The two front-door commands: `make run` builds and plays the game, `make test` builds
# and runs every test. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps build run test quick-test clean

all: build

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps test

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The game reads Res/ from its working directory, which is this folder.
run: build
	./$(BUILD)/tumblix

# Every test: the normal build, the sanitizer builds and a bounded fuzzing run.
test: test-deps
	scripts/run-tests all

# Only the normal build's tests (faster while developing).
quick-test: test-deps
	scripts/run-tests normal

clean:
	rm -rf $(BUILD)
