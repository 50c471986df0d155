# Thin wrapper over CMake: `make run` builds and starts the analyzer, `make
# test` builds everything and runs every test but the soak.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test install clean packages-run packages-test

all: build

# What the build and the tests need from Debian, installed when missing.
packages-run:
	@tools/install_packages.sh run

packages-test:
	@tools/install_packages.sh test

# Ninja where it is installed: on a fresh clone it reaches the program a
# good second sooner than make.
GENERATOR ?= $(if $(shell command -v ninja),Ninja,Unix Makefiles)

# Line tables only (-g1): backtraces keep their file and line, and the
# decoder and command sources compile in half the time of full debug
# information, which is what a first `make run` waits for.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: packages-run
	$(MAKE) $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target zapla
	./$(BUILD)/zapla

test: packages-test
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS) --timeout 600 -LE soak; \
	status=$$?; tests/skip_reasons.sh $(BUILD); exit $$status

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
