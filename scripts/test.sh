#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "== include order"
scripts/check-includes.sh
scripts/check-includes.sh --self-test
echo "== page lint"
(cd web && npm run lint)
scripts/build.sh

echo "== native tests"
(cd build && ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")

echo "== native tests under ThreadSanitizer (the core, the Linux platform and probe)"
scripts/test-tsan.sh

echo "== fuzz targets"
scripts/fuzz.sh 30

echo "== front-end tests"
(cd web && npm run test:e2e)
(cd web && npm run test:e2e:workspace)
(cd web && npm run test:e2e:robot)
# The command-list check asks the harness which commands the native side registers.
harness="$PWD/build/nilora-harness"
(cd web && NILORA_HARNESS="$harness" npx vitest run)

scripts/test-app.sh

echo "== windows build and tests (mingw-w64, Wine)"
scripts/test-windows.sh
