#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Karvossa need.
# Idempotent: checks each package with dpkg and touches apt only when something is missing.
set -euo pipefail

packages=(
    # toolchain and test frameworks
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    # engine libraries
    libglm-dev nlohmann-json3-dev
    libbullet-dev
    librecast-dev
    # the desktop front end: window, input devices, sound, OpenGL, fonts
    libsdl2-dev libgl-dev libstb-dev fonts-dejavu-core
    # render tests run under a virtual X server with Mesa's software renderer
    xvfb xauth libgl1-mesa-dri
    # real key and mouse events for playing the window by hand under that virtual display
    xdotool
    # .NET runtime for the save-file interop tests
    mono-mcs mono-runtime
)

# make fuzz also needs clang with its libFuzzer runtime.
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        echo "install-deps: missing packages (${missing[*]}) and no sudo to install them" >&2
        exit 1
    fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
