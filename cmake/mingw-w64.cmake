# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64), tests run
# under Wine:  cmake -S . -B build-windows -G Ninja \
#                -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKINFOLIO_WITH_QT=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KINFOLIO_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX threads flavour: GoogleTest and the standard library's threads need it.
set(CMAKE_C_COMPILER ${KINFOLIO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KINFOLIO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KINFOLIO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KINFOLIO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, so that the programs start under Wine without the compiler's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the .exe files through Wine in a prefix of the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run")
