# Two entry points: `make run` and `make test`. Each installs what is missing.
# JOBS: the build's parallelism; `make run PORT=2100 KV_RUNTIME=dir LISTEN=address`: the demo on
# another port, in another runtime directory or listening on another address than loopback
# ("any": every address) (scripts/run-demo).
JOBS ?= $(shell nproc)
PORT ?=
KV_RUNTIME ?=
LISTEN ?=
TEST_DIR := build/test
RELEASE_DIR := build/release

.PHONY: run test deps release test-build bench fuzz clean

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" -DKV_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	@KV_PORT="$(PORT)" KV_RUNTIME="$(KV_RUNTIME)" KV_LISTEN="$(LISTEN)" scripts/run

test-build: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" -DKV_SHARED_LIBS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: test-build
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" -DKV_TESTS=OFF -DKV_BENCH=ON
	cmake --build build/bench -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DKV_TESTS=OFF -DKV_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
