#!/usr/bin/env bash
# Installs what is missing, builds, and starts TAVELIN (from the build tree).
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
build_tree

program=("$BUILD_DIR/app/tavelin")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela gráfica (DISPLAY vazio): o TAVELIN roda numa tela virtual (xvfb-run)." >&2
  program=(xvfb-run -a "${program[@]}")
fi
exec "${program[@]}" "$@"
