# Thin wrapper around CMake: make · make run · make test · make bench · make fuzz · make install ·
# make package
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
CLANGXX    ?= clang++
# Seconds that each fuzz target runs in `make fuzz`, and in the smoke that `make test` runs.
FUZZ_SECONDS       ?= 60
FUZZ_SMOKE_SECONDS ?= 5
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

# The tests need GoogleTest and Eigen; without them the build says so and make test stops here.
NEED_TESTS = @test -f $(1)/tests/CTestTestfile.cmake || { \
	echo "make test: GoogleTest, Eigen, Boost.Math or nlohmann-json is missing; install them (Debian: apt-get install libgtest-dev libeigen3-dev libboost-math-dev nlohmann-json3-dev) or run .ci/run"; exit 1; }

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(call NEED_TESTS,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEOFIT3_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)
	@if command -v $(CLANGXX) >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS); \
	else echo "make test: $(CLANGXX) not found, the fuzz smoke is skipped"; fi

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target geofit3 geofit3-view gen_net bench_all bench_e2e bench_view
	$(BUILD)/bench/bench_all
	$(BUILD)/bench/bench_e2e $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net
	$(BUILD)/bench/bench_view $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/geofit3-view $(CURDIR)/$(BUILD)/bench/gen_net
	taskset -c 0,1 $(BUILD)/bench/bench_e2e --plain-up-to 0 $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net

# Every libFuzzer target (tests/fuzz/CMakeLists.txt), built with clang and run FUZZ_SECONDS each.
fuzz:
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=$(CLANGXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF -DGEOFIT3_FUZZ=ON -DGEOFIT3_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	cd $(BUILD_FUZZ) && ctest --output-on-failure -L fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
