# Compile settings shared by every target of the project: link kinfolio_common.
option(KINFOLIO_WERROR "Treat compiler warnings as errors" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# The windows are a loadable module built from the same libraries as everything else.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_library(kinfolio_common INTERFACE)
target_compile_features(kinfolio_common INTERFACE cxx_std_20)
# Sources include each other from the top: #include "store/store.h".
target_include_directories(kinfolio_common INTERFACE "${PROJECT_SOURCE_DIR}")
if(MSVC)
  target_compile_options(kinfolio_common INTERFACE /W4 $<$<BOOL:${KINFOLIO_WERROR}>:/WX>)
else()
  # For the compilers only: the resource compiler (kinfolio.rc, Windows) takes none of them.
  target_compile_options(kinfolio_common INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wformat=2
    $<$<BOOL:${KINFOLIO_WERROR}>:-Werror>>)
endif()
target_compile_definitions(kinfolio_common INTERFACE
  QT_NO_KEYWORDS
  KINFOLIO_VERSION="${PROJECT_VERSION}")
