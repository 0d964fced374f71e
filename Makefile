# The two commands of the README: `make test` and `make demo`. Both install
# the Debian packages they need when they are missing (as root).
PRESETS := linux-x86 linux-x86-sanitize win32
JOBS ?= $(shell nproc)
WINE_ENV := WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

.PHONY: test demo deps build wine-prefix fuzz test-fuzz test-threads-drd

test: $(addprefix test-,$(PRESETS)) test-threads-drd test-fuzz

deps:
	@tools/install-deps

build: $(addprefix build-,$(PRESETS))

build-%: deps
	cmake --preset $* > /dev/null
	cmake --build --preset $* -j $(JOBS)

# A new Wine prefix is set up once, before the first Windows test runs.
wine-prefix: deps
	@$(WINE_ENV) wineboot -i > /dev/null 2>&1 || true

test-linux-x86: build-linux-x86
	ctest --preset linux-x86 -j $(JOBS)

test-linux-x86-sanitize: build-linux-x86-sanitize
	ctest --preset linux-x86-sanitize -j $(JOBS)

test-win32: build-win32 wine-prefix
	ctest --preset win32 -j $(JOBS)

# The thread test under valgrind's DRD, in a build whose spin locks are
# annotated for it. (Helgrind of valgrind 3.19 stops at the first thread a
# 32-bit program creates.)
test-threads-drd: deps
	cmake --preset linux-x86-drd > /dev/null
	cmake --build --preset linux-x86-drd -j $(JOBS) --target threads_tests
	ctest --test-dir build/linux-x86-drd -R threads_drd --output-on-failure

# Fuzz targets: `make fuzz` runs each for FUZZ_SECONDS with FUZZ_WORKERS
# processes; `make test` runs each for a short, fixed time.
FUZZ_TARGETS := fuzz_info fuzz_load fuzz_comment fuzz_delete fuzz_save fuzz_lzw_decoders fuzz_lzw_encoders
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= 1

# Only the fuzz targets and their seeds, not the rest of the tree.
build-fuzz: deps
	cmake --preset fuzz > /dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_all

fuzz: build-fuzz
	tools/run-fuzz $(FUZZ_SECONDS) $(FUZZ_WORKERS) $(FUZZ_TARGETS)

test-fuzz: build-fuzz
	tools/run-fuzz 20 1 $(FUZZ_TARGETS)

# The main job: pictures of its own made into an animation with gifpage,
# edited, listed and extracted again under build/demo/. It builds only what
# it runs (the plug-in, the kernel stand-in, gifpage and the demo's pictures)
# with only the packages those need, and prints the demo's steps: the build's
# output goes to build/demo-build.log, shown when the build fails. A build
# folder not yet configured is configured without the tests and benchmarks,
# which `make test` adds again.
DEMO_LOG := build/demo-build.log
DEMO_TARGETS := gifflt pixkern gifpage demo_frames

demo:
	@mkdir -p build && : > $(DEMO_LOG)
	@tools/install-deps tools/demo-packages.txt $(DEMO_LOG)
	@echo "Building the plug-in, the kernel stand-in and gifpage (the output goes to $(DEMO_LOG))"
	@{ [ -f build/linux-x86/CMakeCache.txt ] || cmake --preset linux-x86-demo; } >> $(DEMO_LOG) 2>&1 && \
	  cmake --build build/linux-x86 -j $(JOBS) --target $(DEMO_TARGETS) >> $(DEMO_LOG) 2>&1 || \
	  { cat $(DEMO_LOG); echo "make demo: the build failed; its output is above and in $(DEMO_LOG)"; exit 1; }
	@tools/demo build/linux-x86 build/demo

# Benchmarks against giflib (Linux build, generated files kept in
# build/linux-x86/bench-files). Not part of `make test`. Each program prints
# its tables; the timed runs are pinned to processor BENCH_CPU. BENCH_PROGRAMS
# picks tables, BENCH_ARGS goes to each (--only NAME, --budget SECONDS,
# --no-callgrind, --no-strace).
.PHONY: bench
BENCH_PROGRAMS ?= decode_bench encode_bench walk_bench edit_bench file_decode_bench file_encode_bench extract_bench
BENCH_CPU ?= 1
BENCH_ARGS ?=
bench: build-linux-x86
	@for program in $(BENCH_PROGRAMS); do \
	  build/linux-x86/$$program --cpu $(BENCH_CPU) $(BENCH_ARGS) || exit 1; \
	done
