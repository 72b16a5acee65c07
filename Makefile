# The two commands of the README: `make run` starts Larkspan, `make test` runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEMO ?= resources/scenarios/demo-zoom.json

.PHONY: run test build configure deps clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	@if [ -f "$(DEMO)" ] && [ -z "$$LARKSPAN_DESKTOP" ]; then export LARKSPAN_DESKTOP="sim:$(CURDIR)/$(DEMO)"; fi; \
	exec $(BUILD_DIR)/bin/larkspan

clean:
	rm -rf $(BUILD_DIR)
