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
# ---- Sync with an address book: QtNetwork (in qt6-base-dev), CardDAV servers for the tests,
# the secret store (qtkeychain) and a Secret Service for its tests on a private bus ----
kinfolio_packages+=(radicale xandikos qtkeychain-qt6-dev gnome-keyring dbus dbus-daemon curl openssl)
# ---- Windows: the MinGW-w64 cross compiler and Wine to run its tests (build-windows/) ----
kinfolio_packages+=(g++-mingw-w64-x86-64 wine wine64 googletest)
# ---- Windows: the installer (makensis) ----
kinfolio_packages+=(nsis)
# ---- Windows: the keyboard map for typing into Wine's windows (xmodmap) ----
kinfolio_packages+=(x11-xserver-utils)
# ---- Noticing the iPod and ejecting it: QtDBus (in qt6-base-dev) and, for the tests, a udisks2
# stand-in on a private system bus ----
kinfolio_packages+=(dbus python3-dbus python3-dbusmock)
# ---- Screen readers: the windows walked through AT-SPI on a private session bus (e2e) ----
kinfolio_packages+=(at-spi2-core python3-pyatspi)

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

# ---- Windows: the whole program, cross-built with MinGW-w64 against the static Qt that
# tools/qt-mingw builds (or finds in its cache), with the tests of the store, the platform
# layer and kinfolio.exe; ctest -L windows runs them under Wine. ----
kinfolio_build_windows() {
  local werror=OFF qt toolchain
  [ "${KINFOLIO_WERROR:-}" = ON ] && werror=ON
  tools/qt-mingw >&2
  qt=$(tools/qt-mingw --prefix)
  toolchain="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
  # A toolchain is read at the first configure only: another Qt means a fresh build folder.
  if [ -f build-windows/CMakeCache.txt ] &&
    ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" build-windows/CMakeCache.txt &&
    ! grep -qxF "CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=$toolchain" build-windows/CMakeCache.txt; then
    rm -rf build-windows
  fi
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DKINFOLIO_WERROR="$werror"
  cmake --build build-windows -j"$(nproc)"
}
