# Installs the build into a scratch prefix and checks that the program, its desktop entry and
# its icon land where desktops look for them, and that the entry names both.
set(prefix "${SCRATCH}/prefix")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/kinfolio share/applications/kinfolio.desktop
             share/icons/hicolor/48x48/apps/kinfolio.png)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${prefix}/bin" OR IS_SYMLINK "${prefix}/bin/kinfolio")
  message(FATAL_ERROR "bin/kinfolio is not a program file")
endif()
file(STRINGS "${prefix}/share/applications/kinfolio.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Kinfolio" "Exec=kinfolio"
             "Icon=kinfolio")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "kinfolio.desktop lacks the line ${line}")
  endif()
endforeach()
file(READ "${prefix}/share/icons/hicolor/48x48/apps/kinfolio.png" header LIMIT 24 HEX)
# PNG signature, then the IHDR width and height: 48 x 48.
if(NOT header MATCHES "^89504e470d0a1a0a0000000d494844520000003000000030")
  message(FATAL_ERROR "the installed icon is not a 48-pixel PNG: ${header}")
endif()
file(REMOVE_RECURSE "${prefix}")
