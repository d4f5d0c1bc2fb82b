# Thin wrapper around CMake: make · make run · make test · make bench · make fuzz · make install ·
# make package
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
# Seconds that each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# Another build of geofit3 that `make bench` times beside this one on two cores (optional).
AGAINST    ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all run test bench fuzz install package clean

# The programs and their man pages.
all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target programs

# Into $(DESTDIR)$(PREFIX): bin/, share/man/man1/, share/doc/geofit3/.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package $(BUILD)/geofit3_VERSION_ARCH.deb, for /usr.
package: all
	cd $(BUILD) && cpack -G DEB

run: all
	cd examples && ../$(BUILD)/geofit3

# The tests need GoogleTest, Eigen and libpng; without them the build says so and make test stops
# here.
NEED_TESTS = @test -f $(1)/tests/CTestTestfile.cmake || { \
	echo "make test: GoogleTest, Eigen, libpng, Boost.Math or nlohmann-json is missing; install them (Debian: apt-get install libgtest-dev libeigen3-dev libpng-dev libboost-math-dev nlohmann-json3-dev) or run .ci/run"; exit 1; }

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(call NEED_TESTS,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEOFIT3_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)
	@if $(HAVE_LIBFUZZER); then $(MAKE) --no-print-directory fuzz-build && \
	  cd $(BUILD_FUZZ) && ctest --output-on-failure -L fuzz_smoke -j $(JOBS); \
	else echo "make test: fuzz smoke skipped: clang++ with libFuzzer is missing (Debian: apt-get install clang, or run .ci/run)"; fi

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target geofit3 geofit3-view gen_net bench_all bench_e2e bench_view
	$(BUILD)/bench/bench_all
	$(BUILD)/bench/bench_e2e $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_view $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/geofit3-view $(CURDIR)/$(BUILD)/bench/gen_net
	taskset -c 0,1 $(BUILD)/bench/bench_e2e --plain-up-to 0 $(if $(AGAINST),--against $(abspath $(AGAINST))) \
	  $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net

# The fuzz targets need clang++ with libFuzzer; the test is whether a fuzz target links.
HAVE_LIBFUZZER = printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' | \
	clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null

.PHONY: fuzz-build
fuzz-build:
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DGEOFIT3_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS on JOBS processes, on its seed corpus and the inputs that
# earlier runs found (kept in $(BUILD_FUZZ)/fuzz/NAME/corpus); a finding stops with its input.
fuzz:
	@$(HAVE_LIBFUZZER) || { echo "make fuzz: clang++ with libFuzzer is missing (Debian: apt-get install clang)"; exit 1; }
	$(MAKE) --no-print-directory fuzz-build
	@for t in $$(cat $(BUILD_FUZZ)/tests/fuzz/targets); do \
	  tests/fuzz/run.sh $(BUILD_FUZZ)/tests/fuzz/fuzz_$$t tests/fuzz/corpus/$$t $(BUILD_FUZZ)/fuzz/$$t $(FUZZ_SECONDS) $(JOBS) || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
