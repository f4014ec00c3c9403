#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
build_tree

cd "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure
