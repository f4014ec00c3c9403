#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
build_tree

cd "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
# Two at a time: the end-to-end tests spend most of their time waiting on gpg and the
# terminal, and every test keeps to its own prefix, home and display.
ctest --output-on-failure -j 2
