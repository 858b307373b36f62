# The README's commands. Each target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps run build test bench fuzz clean

deps:
	@tools/deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/zizuze $(ARGS)

test: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

bench: build
	@for b in build/release/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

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
