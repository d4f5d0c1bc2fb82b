# Thin wrapper around CMake: make · make run · make test · make bench · make install · make package
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all run test bench install package clean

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
	echo "make test: GoogleTest or Eigen is missing; install them (Debian: apt-get install libgtest-dev libeigen3-dev) or run .ci/run"; exit 1; }

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(call NEED_TESTS,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEOFIT3_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target geofit3 gen_net bench_all bench_e2e
	$(BUILD)/bench/bench_all
	$(BUILD)/bench/bench_e2e $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
