# Thin wrapper around CMake: make · make run · make test · make bench · make fuzz · make install ·
# make package
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
# Seconds that each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# Another build of geofit3 that `make bench` times beside this one on two cores and whose peak
# memory it holds this one against (optional).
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

# The tests need GoogleTest, Eigen and libpng (and what the companions need); without them the build says so and make test stops
# here.
NEED_TESTS = @test -f $(1)/tests/CTestTestfile.cmake || { \
	echo "make test: GoogleTest, Eigen, libpng, Boost.Math, nlohmann-json or GDAL is missing; install them (Debian: apt-get install libgtest-dev libeigen3-dev libpng-dev libboost-math-dev nlohmann-json3-dev libgdal-dev) or run .ci/run"; exit 1; }

# The tests that the sanitizer build leaves to the Release build: the package and its installed
# files (dpkg, lintian), the man pages, the page in Chromium and the network generator of the
# benchmarks test what the build puts together and the tools outside it, and the programs they
# run are the sanitized ones' code, which the other tests run under the sanitizers.
RELEASE_ONLY = ^(Package|Installed|InstalledExamples|ManPages|ViewInBrowser|NetworkGenerator)\.

# Two builds: Release (g++), then ASan + UBSan (clang++ where it has libFuzzer: the same build
# holds the fuzz targets, whose smoke runs with the other tests; else g++ without them).
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(call NEED_TESTS,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory sanitizer-build
	$(call NEED_TESTS,$(BUILD_SAN))
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -E '$(RELEASE_ONLY)'
	cd $(BUILD) && GEOFIT3_BUILD_TREE=$(abspath $(BUILD_SAN)) ctest --output-on-failure -j $(JOBS) -L e2e -E '$(RELEASE_ONLY)'
	@$(HAVE_LIBFUZZER) || echo "make test: fuzz smoke skipped: clang++ with libFuzzer is missing (Debian: apt-get install clang libclang-rt-dev, or run .ci/run)"

.PHONY: sanitizer-build
sanitizer-build:
	@if $(HAVE_LIBFUZZER); then \
	  cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DGEOFIT3_FUZZ=ON \
	    -DGEOFIT3_QUICK_SANITIZER_BUILD=ON; \
	else \
	  cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEOFIT3_SANITIZE=ON -DGEOFIT3_QUICK_SANITIZER_BUILD=ON; \
	fi
	cmake --build $(BUILD_SAN) -j $(JOBS)

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target geofit3 geofit3-view geofit3-next gen_net bench_all bench_e2e bench_view \
	  bench_recompute bench_design bench_simulation bench_auto bench_memory
	$(BUILD)/bench/bench_all
	$(BUILD)/bench/bench_e2e $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_view $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/geofit3-view $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_recompute $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/geofit3-view $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_auto $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/geofit3-next $(CURDIR)/$(BUILD)/bench/gen_net
	taskset -c 0,1 $(BUILD)/bench/bench_recompute --rounds 2 $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/geofit3-view \
	  $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_design $(CURDIR)/$(BUILD)/bench/gen_net
	taskset -c 0,1 $(BUILD)/bench/bench_design $(CURDIR)/$(BUILD)/bench/gen_net
	taskset -c 0,1 $(BUILD)/bench/bench_simulation $(CURDIR)/$(BUILD)/bench/gen_net
	taskset -c 0,1 $(BUILD)/bench/bench_e2e --plain-up-to 0 $(if $(AGAINST),--against $(abspath $(AGAINST))) \
	  $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_memory $(if $(AGAINST),--against $(abspath $(AGAINST))) $(CURDIR)/$(BUILD)/geofit3 \
	  $(CURDIR)/$(BUILD)/bench/gen_net

# The fuzz targets need clang++ with libFuzzer; the test is whether a fuzz target links.
HAVE_LIBFUZZER = printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' | \
	clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null

# Every fuzz target for FUZZ_SECONDS on JOBS processes, on its seed corpus and the inputs that
# earlier runs found (kept in $(BUILD_FUZZ)/fuzz/NAME/corpus); a finding stops with its input.
# A build of its own, all of it at the sanitizers' -O1, and only the fuzz targets in it.
fuzz:
	@$(HAVE_LIBFUZZER) || { echo "make fuzz: clang++ with libFuzzer is missing (Debian: apt-get install clang libclang-rt-dev)"; exit 1; }
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DGEOFIT3_FUZZ=ON \
	  -DBUILD_TESTING=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	@for t in $$(cat $(BUILD_FUZZ)/tests/fuzz/targets); do \
	  tests/fuzz/run.sh $(BUILD_FUZZ)/tests/fuzz/fuzz_$$t tests/fuzz/corpus/$$t $(BUILD_FUZZ)/fuzz/$$t $(FUZZ_SECONDS) $(JOBS) || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
