# The two commands of the README: `make run` and `make test`. Every target does its own set-up.
.PHONY: run test build package devapi dev bench soak format

run:
	@scripts/run.sh

test:
	@scripts/test.sh

build:
	@scripts/setup.sh
	@scripts/build.sh

# The Debian installer of the release profile: build/package/Cinavo_<version>_amd64.deb.
package:
	@scripts/setup.sh
	@scripts/package.sh

devapi:
	@scripts/setup.sh
	@scripts/build.sh devapi
	@scripts/devapi.sh

dev:
	@scripts/dev.sh

# Benchmarks print one table of figures against references measured in the same run and their
# goals; they are not tests, so a missed goal does not fail the target.
bench:
	@scripts/setup.sh
	@scripts/build.sh
	@bench/run.sh

# The playback soak alone: starts, seeks and broken media in the real host, quiet and then with
# every core busy (about 25 minutes; CINAVO_SOAK_SCALE=0.2 for a short look).
soak:
	@scripts/setup.sh
	@scripts/build.sh
	@bench/soak/run.sh

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
	@cd interface && npx prettier --write --log-level warn src e2e
