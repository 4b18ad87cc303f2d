# Sourced by ./test and ./run: installs what the build, the program and the tests need,
# then configures and builds into build/.

kinfolio_packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libcanberra-dev libfontconfig-dev sound-theme-freedesktop
  libgtest-dev libgmock-dev
  fonts-wine fonts-dejavu-core
  xvfb xdotool x11-utils imagemagick xauth xclip
  fuse fusefat fuse2fs dosfstools mtools util-linux
  clang-14 libclang-rt-14-dev llvm-14
)
# ---- The Debian package (packaging/): its manual page, CPack's dependency list, the checks ----
kinfolio_packages+=(help2man dpkg-dev file lintian appstream desktop-file-utils)
# ---- Windows: the MinGW-w64 cross compiler and Wine to run its tests (build-windows/) ----
kinfolio_packages+=(g++-mingw-w64-x86-64 wine wine64 googletest)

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

# ---- Windows: store, platform layer and their tests, cross-built with MinGW-w64 into
# build-windows/ (no Qt); ctest -L windows runs them under Wine. ----
kinfolio_build_windows() {
  local werror=OFF
  [ "${KINFOLIO_WERROR:-}" = ON ] && werror=ON
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DKINFOLIO_WITH_QT=OFF -DKINFOLIO_WERROR="$werror"
  cmake --build build-windows -j"$(nproc)"
}
