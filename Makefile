# Thin wrapper around CMake: make · make run · make test · make bench
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc)

.PHONY: all run test bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target geofit3

run: all
	cd examples && ../$(BUILD)/geofit3

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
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
	taskset -c 0,1 $(BUILD)/bench/bench_e2e --plain-up-to 0 $(CURDIR)/$(BUILD)/geofit3 $(CURDIR)/$(BUILD)/bench/gen_net

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
