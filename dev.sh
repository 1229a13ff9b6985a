#!/usr/bin/env bash
# Set-up and everyday commands of the Brenvik kit.
#   ./dev.sh demo    install what is missing, build, start the installer on the demo machine
#   ./dev.sh test    install what is missing, build (warnings are errors), run every test
#   ./dev.sh build   build only
#   ./dev.sh package build what the Debian package holds and make it (BUILD/package/*.deb)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libncurses-dev zlib1g-dev libsqlite3-dev tmux attr strace
          dpkg-dev file man-db libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev
          libx11-dev fonts-dejavu-core xvfb xdotool)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        # Installed for real, not only remembered by its left-over configuration files.
        [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "dev.sh: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo="sudo"
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

BUILD=${BUILD_DIR:-build}

build() {
    cmake -S . -B "$BUILD" -G Ninja -DBRENVIK_WERROR=ON "$@" >/dev/null
    ninja -C "$BUILD"
    # bin/ holds only the host tools; copies left there by an older build of the VYR programs
    # or the test helpers would hide system commands (install) for whoever has bin/ on PATH.
    local p
    for p in "$BUILD"/vyr-programs/* "$BUILD"/tests/helpers/*; do
        [ -e "$p" ] && rm -f "$BUILD/bin/$(basename "$p")"
    done
}

case "${1:-}" in
demo)
    install_packages
    build
    exec "$BUILD/bin/vyr" demo
    ;;
test)
    install_packages
    build
    ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 300
    ;;
build)
    install_packages
    build
    ;;
package)
    # Only what the package holds is built; cpack then runs the build tree's install script
    # and works out the dependencies with dpkg-shlibdeps (dpkg-dev, file).
    install_packages
    cmake -S . -B "$BUILD" -G Ninja -DBRENVIK_WERROR=ON >/dev/null
    ninja -C "$BUILD" package_contents
    rm -f "$BUILD"/package/brenvik_*.deb
    (cd "$BUILD" && cpack -G DEB >/dev/null)
    ls "$BUILD"/package/brenvik_*.deb
    ;;
*)
    echo "usage: ./dev.sh demo | test | build | package" >&2
    exit 2
    ;;
esac
