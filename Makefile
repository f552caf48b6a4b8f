# Thin wrapper over CMake and CTest. scripts/demo and scripts/test, the two
# commands of the README's Quick start, install what a fresh Debian 12 machine
# lacks (make included) and then run `make demo` and `make test`; every target
# here also checks the packages first.
#
# The two never share a build folder: the demo builds only the programs in
# $(BUILD) (build/, the folder the README runs them from), the suite builds
# everything, tests and benchmarks included, in $(TEST_BUILD) and beside it
# $(TEST_BUILD)-sanitize and $(TEST_BUILD)-fuzz.
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
FUZZ_SECONDS ?= 30

.PHONY: deps build demo test test-release test-sanitize fuzz-smoke deb clean

deps:
	./scripts/install-deps

# The programs and the libraries they link, nothing else (no tests,
# benchmarks, shared libraries or Python module).
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDLA_TESTS=OFF -DDLA_BENCH=OFF \
	  -DDLA_PYTHON=OFF -DDLA_SHARED_LIBS=OFF
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	/usr/bin/time -f "dla grow: %e s wall, peak %M KB" $(BUILD)/bin/dla grow --seed 7 --particles 5000 --stick 0.5 --out out
	@echo "picture: out/aggregate.png   dimension: out/dimension.json, its fits: out/dimension.png"

# The whole suite: the Release build with every test, a short run of each
# fuzz target, and every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: test-release fuzz-smoke test-sanitize

test-release: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Release -DDLA_WERROR=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# Instrumented code at -O1 with line tables only (what AddressSanitizer's
# reports need) and static libraries only: the sanitizer build is the longest
# step of the suite, and the shared libraries and the optimiser's -O2 add
# compile time but no check the Release build does not already make.
test-sanitize: deps
	cmake -S . -B $(TEST_BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDLA_SANITIZE=ON \
	  -DDLA_WERROR=ON -DDLA_BENCH=OFF -DDLA_SHARED_LIBS=OFF \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
	cmake --build $(TEST_BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(TEST_BUILD)-sanitize --output-on-failure -j $(JOBS)

fuzz-smoke: deps
	FUZZ_BUILD_DIR=$(CURDIR)/$(TEST_BUILD)-fuzz FUZZ_BUILD_JOBS=$(JOBS) FUZZ_PARALLEL=$(JOBS) \
	  ./scripts/fuzz-smoke $(FUZZ_SECONDS)

# The Debian package dla-toolkit_<version>_<arch>.deb, built in build-deb/.
deb: deps
	cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DDLA_TESTS=OFF -DDLA_BENCH=OFF \
	  -DDLA_SHARED_LIBS=OFF
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB
	@ls build-deb/dla-toolkit_*.deb

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(TEST_BUILD)-sanitize $(TEST_BUILD)-fuzz build-deb out
