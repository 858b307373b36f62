# The README's commands. Each target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps run build test bench fuzz clean

deps:
	@tools/deps.sh

# The game, the world server and their tools; the tests and benchmarks are built by `make test`
# and `make bench`.
PROGRAMS = zizuze zizuze-server zizuze-accounts zizuze-admin
BENCHES = $(basename $(notdir $(wildcard bench/*_bench.cpp)))

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target $(PROGRAMS)

run: build
	./build/release/zizuze $(ARGS)

test: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

# The screens' benchmarks run on a virtual X display of their own (tools/run_benches.sh).
bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target $(BENCHES)
	tools/run_benches.sh build/release

# The fuzz harnesses (clang and libFuzzer: tools/fuzz/deps.txt). With FUZZ_S=N each runs for N
# seconds from the kept inputs of tests/fixtures/fuzz/<name>; new finds go to build/fuzz/corpus/.
FUZZ_S ?= 0
fuzz:
	@tools/deps.sh tools/fuzz/deps.txt
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang: see tools/fuzz/deps.txt" >&2; exit 1; }
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	@if [ "$(FUZZ_S)" != "0" ]; then for f in build/fuzz/fuzz/*_fuzz; do \
		n=$$(basename $$f _fuzz); echo "== $$n"; mkdir -p build/fuzz/corpus/$$n build/fuzz/finds/$$n; \
		$$f -max_total_time=$(FUZZ_S) -timeout=10 -rss_limit_mb=2048 -artifact_prefix=build/fuzz/finds/$$n/ \
			build/fuzz/corpus/$$n tests/fixtures/fuzz/$$n || exit 1; done; fi

clean:
	rm -rf build
