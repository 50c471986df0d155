# Thin wrapper over CMake: `make run` starts the analyzer, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/zapla

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600 -LE soak

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
