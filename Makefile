# The two front-door commands: `make run` builds and plays the game, `make test` builds
# and runs every test. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps build run demo test quick-test clean

all: build

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps test

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The game reads Res/ from its working directory, which is this folder. Until the game's
# entry point exists, `make run` shows the window backend's demo instead.
ifneq ($(wildcard game/main.cpp),)
run: build
	./$(BUILD)/tumblix
else
run: demo
endif

# The window backend's demo: draws a test picture and echoes input; Esc ends it.
demo: build
	./$(BUILD)/tests/tumblix_sdl_demo

# Every test: the normal build, the sanitizer builds and a bounded fuzzing run.
test: test-deps
	scripts/run-tests all

# Only the normal build's tests (faster while developing).
quick-test: test-deps
	scripts/run-tests normal

clean:
	rm -rf $(BUILD)
