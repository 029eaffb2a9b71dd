# Front door: make, make check, make check-tsan, make demo, make install, make bench, make fuzz.
# make, make demo and make install need no GoogleTest; the unit tests are
# built when it is found.
BUILD    ?= build
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build check check-tsan demo install bench bench-ratios bench-kernels fuzz clean deps

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Installs what the tests need when it is missing, builds, and runs every test.
deps:
	@bash scripts/test-deps

# Configures again after deps, so that a build folder made before GoogleTest
# was installed picks it up and builds the unit tests.
check: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The suite once more in a ThreadSanitizer build of its own (build-tsan): the
# frame loops on worker threads, --batch and every test through the binary,
# which runs on all cores unless a test says -j1. Any report fails the test
# that caused it. The isa.* runs (each kernel suite again per instruction
# set, threads as in the suite itself) are left out; TSAN_TESTS picks tests,
# e.g. TSAN_TESTS='-R Threads'.
TSAN_TESTS ?= -E '^isa\.'
check-tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 $(TSAN_OPTIONS)" \
		ctest --output-on-failure -j $(JOBS) $(TSAN_TESTS)

demo: build
	@bash scripts/demo $(BUILD)/orvane20

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Benchmarks (not tests). bench compares orvane20 with flac and wavpack on a
# corpus built on demand in ~/.cache/orvane20-corpus (or $ORVANE_CORPUS);
# options go in BENCH_ARGS, e.g. make bench BENCH_ARGS=--quick. When orvane20
# does not build, the other coders are still measured.
BENCH_ARGS ?=
# Then bench/threads.py: wall time with -j1 and all cores (THREADS_ARGS, e.g. --quick).
THREADS_ARGS ?=
bench:
	@$(MAKE) --no-print-directory build || echo "bench: orvane20 did not build" >&2
	python3 bench/bench.py --orvane $(BUILD)/orvane20 $(BENCH_ARGS)
	python3 bench/threads.py --orvane $(BUILD)/orvane20 $(THREADS_ARGS)
	@$(MAKE) --no-print-directory bench-ratios

# The four speed ratios against flac and wavpack (bench/ratios.py), with -j1
# and all cores; RATIO_ARGS e.g. --runs 5 or --before path/to/an/older/orvane20.
RATIO_ARGS ?=
bench-ratios: build
	python3 bench/ratios.py --orvane $(BUILD)/orvane20 $(RATIO_ARGS)

# Google Benchmark micro-benchmarks of the hot kernels, in a build folder of their own.
KERNEL_ARGS ?=
bench-kernels:
	cmake -S . -B $(BUILD)-kernels -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-kernels -j $(JOBS) --target kernels_bench
	$(BUILD)-kernels/bench/kernels_bench $(KERNEL_ARGS)

# libFuzzer targets (clang), built in build-fuzz apart from the main build;
# each target runs FUZZ_SECONDS and any finding fails the run.
FUZZ_SECONDS ?= 60
fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
