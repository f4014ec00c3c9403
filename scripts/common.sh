# Shared by run.sh and test.sh: the Debian 12 packages the build, the tests and the package
# check need, and the build itself. Sourced, not run.

TAVELIN_SOURCE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TAVELIN_SOURCE/build}

PACKAGES=(
  build-essential cmake ninja-build ccache clang clang-format libclang-rt-14-dev
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-wine locales-all
  libgpgmepp-dev libgpgme-dev gnupg gpg-agent
  xterm xvfb xauth attr
  xdotool imagemagick dpkg-dev lintian strace
  dbus-daemon at-spi2-core python3-pyatspi
)

# Installs the packages that are missing, with sudo unless we are root.
ensure_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  echo "Instalando pacotes: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures the tree, once, by the default preset (CMakePresets.json holds every build's
# settings); BUILD_DIR only moves it.
configure_tree() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    (cd "$TAVELIN_SOURCE" && cmake --preset default -B "$BUILD_DIR")
  fi
}

# Configures (once) and builds the whole tree.
build_tree() {
  configure_tree
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}
