# Shared set-up of scripts/run and scripts/test: Debian packages, configure,
# build. Sourced, not run. Idempotent: a second run installs nothing and
# rebuilds only what changed (ccache keeps compiled objects).

set -euo pipefail

LIMNORO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# LIMNORO_SANITIZE picks a sanitizer build, each in its own folder; tests
# run slower there, so each test gets more time.
LIMNORO_SANITIZE=${LIMNORO_SANITIZE:-}
LIMNORO_TEST_TIMEOUT=300
case "$LIMNORO_SANITIZE" in
  "") build_name=build ;;
  address,undefined | undefined,address) build_name=build-asan; LIMNORO_TEST_TIMEOUT=900 ;;
  thread) build_name=build-tsan; LIMNORO_TEST_TIMEOUT=900 ;;
  *) echo "LIMNORO_SANITIZE: use address,undefined or thread" >&2; exit 2 ;;
esac
BUILD_DIR=${LIMNORO_BUILD_DIR:-$LIMNORO_ROOT/$build_name}
# Warnings are errors in the scripts' builds (CI runs scripts/test), so a
# warning cannot creep in; LIMNORO_WERROR=OFF builds past one.
LIMNORO_WERROR=${LIMNORO_WERROR:-ON}

# What the programs need to be built and to run on a desktop: compiler and
# build tools, Qt with its platform plug-ins and German texts, the libraries
# the suite links, a font, and xdg-utils (documents and the default text
# editor open through xdg-open, the Excel check asks xdg-mime).
LIMNORO_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libzip-dev libmtp-dev
  fonts-dejavu-core qt6-translations-l10n xdg-utils shared-mime-info
)
# What the tests add (scripts/test sets LIMNORO_WITH_TESTS=1): GoogleTest
# and Google Benchmark, a virtual display to look at windows, and the tools
# that check pictures, printouts, the desktop files and the file types GIO
# gives the recordings (gio).
LIMNORO_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick poppler-utils desktop-file-utils libglib2.0-bin
)
if [ "${LIMNORO_WITH_TESTS:-0}" = 1 ]; then
  LIMNORO_PACKAGES+=("${LIMNORO_TEST_PACKAGES[@]}")
fi

limnoro_install_packages() {
  local missing=()
  local p
  for p in "${LIMNORO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

limnoro_build() {
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
  export CCACHE_BASEDIR=$LIMNORO_ROOT
  # Configured anew when the build folder is new, the sanitizer or the
  # warnings-as-errors setting changed, or the tests are wanted but the
  # folder was configured without GoogleTest.
  if [ ! -f "$BUILD_DIR/build.ninja" ] ||
     ! grep -qx "LIMNORO_SANITIZE:STRING=$LIMNORO_SANITIZE" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null ||
     ! grep -qx "LIMNORO_WERROR:BOOL=$LIMNORO_WERROR" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null ||
     { [ "${LIMNORO_WITH_TESTS:-0}" = 1 ] && [ -f "$BUILD_DIR/tests-not-built" ]; }; then
    cmake -S "$LIMNORO_ROOT" -B "$BUILD_DIR" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIMNORO_SANITIZE="$LIMNORO_SANITIZE" -DLIMNORO_WERROR="$LIMNORO_WERROR" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@"
  fi
  cmake --build "$BUILD_DIR" -j "${LIMNORO_JOBS:-$(nproc)}"
}

limnoro_install_packages
limnoro_build
