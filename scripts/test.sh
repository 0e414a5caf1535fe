#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

echo "== native tests"
(cd build && ctest --output-on-failure -j"$(nproc)")

echo "== front-end tests"
(cd web && npm run test:e2e)
(cd web && npm run test:e2e:workspace)
(cd web && npm run test:e2e:robot)
(cd web && npx vitest run)

scripts/test-app.sh
