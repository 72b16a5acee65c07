# The two commands of the README: `make run` starts Larkspan, `make test` runs every test.
# `make run` installs and builds only what the application needs (its two programs); `make test`
# adds the test toolchain and builds everything.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEMO ?= resources/scenarios/demo-zoom.json

.PHONY: run test build programs configure configure-run deps deps-run clean

deps:
	@scripts/install-deps test

deps-run:
	@scripts/install-deps run

configure: deps
	@cmake --preset default >/dev/null

configure-run: deps-run
	@cmake --preset default >/dev/null

# Everything: the programs, the tests and the benchmarks.
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only larkspan and larkspan-mcp.
programs: configure-run
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target larkspan larkspan-mcp

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: programs
	@if [ -f "$(DEMO)" ] && [ -z "$$LARKSPAN_DESKTOP" ]; then export LARKSPAN_DESKTOP="sim:$(CURDIR)/$(DEMO)"; fi; \
	exec $(BUILD_DIR)/bin/larkspan

clean:
	rm -rf $(BUILD_DIR)
