# Quillharbor: `make run` starts the program, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all bootstrap build build-asan build-release test test-core test-asan bench run clean

all: build

bootstrap:
	@scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQH_WERROR=ON >/dev/null
	@cmake --build build -j$(JOBS)

build-asan: bootstrap
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=ON -DQH_BUILD_APP=OFF \
	  -DQH_WERROR=ON >/dev/null
	@cmake --build build-asan -j$(JOBS)

# The product in CMake's Release configuration (-O3 warns where -O2 does not), so that a
# packager's usual build cannot break unseen; only the program, qh-call and the library.
build-release: bootstrap
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQH_BUILD_TESTS=OFF -DQH_WERROR=ON \
	  >/dev/null
	@cmake --build build-release -j$(JOBS) --target quillharbor qh-call sii_decrypt

test-core: build
	cd build && ctest --output-on-failure -j$(JOBS) --timeout 600

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS) --timeout 600 -LE no-asan

test: test-core test-asan build-release
	@if [ -f web/package.json ]; then cd web && npm test --silent; fi

# Every benchmark program is named bench_* and prints its own figures; all of them run, and
# the target fails when one of them missed a goal.
bench: build
	@status=0; for program in $$(find build/bench -type f -name 'bench_*' -perm -u+x | sort); do \
	  echo "== $$program"; $$program || status=1; done; exit $$status

run: build
	./build/quillharbor

clean:
	rm -rf build build-asan build-release
