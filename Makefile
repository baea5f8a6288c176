# The two commands of the README: `make run` and `make test`. Every target does its own set-up.
.PHONY: run test build devapi dev format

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

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
