# The two commands of the README: `make run` and `make test`. Every target does its own set-up.
.PHONY: run test build devapi dev bench format

run:
	@scripts/run.sh

test:
	@scripts/test.sh

build:
	@scripts/setup.sh
	@scripts/build.sh

devapi:
	@scripts/setup.sh
	@scripts/build.sh devapi
	@scripts/devapi.sh

dev:
	@scripts/dev.sh

# Benchmarks print figures against references measured in the same run; they are not tests.
bench:
	@scripts/setup.sh
	@scripts/build.sh
	@bench/host/run.sh
	@node bench/interface/bundle.mjs
	@node bench/interface/category-grid.mjs
	@node bench/interface/live-start.mjs

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	@cd interface && npx prettier --write --log-level warn src e2e
