# Thin wrapper over CMake and CTest. `make demo` and `make test` are the two
# commands of the README's Quick start; both install what a fresh Debian 12
# machine lacks first.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: deps build demo test clean

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	mkdir -p out
	$(BUILD)/bin/clustra-d2-prob 1 2000 1 out/clustra-d2.csv
	@echo "wrote out/clustra-d2.csv ($$(($$(wc -l < out/clustra-d2.csv) - 1)) particles)"

test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDLA_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) out
