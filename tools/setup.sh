# Sourced by ./test and ./run: installs what the build, the program and the tests need,
# then configures and builds into build/.

kinfolio_packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libcanberra-dev sound-theme-freedesktop
  libgtest-dev libgmock-dev
  fonts-wine fonts-dejavu-core
  xvfb xdotool x11-utils imagemagick xauth xclip
  fuse fusefat dosfstools mtools util-linux
  clang-14 libclang-rt-14-dev llvm-14
)

kinfolio_install_packages() {
  local missing=() pkg
  for pkg in "${kinfolio_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

kinfolio_build() {
  local werror=OFF
  [ "${KINFOLIO_WERROR:-}" = ON ] && werror=ON
  cmake -S . -B build -G Ninja -DKINFOLIO_WERROR="$werror"
  cmake --build build -j"$(nproc)"
}
