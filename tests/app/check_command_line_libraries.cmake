# The command line loads no window system: the executable kinfolio needs neither Qt GUI nor
# Widgets (the windows are the module it loads when started without options).
#   cmake -DPROGRAM=path/to/kinfolio -P check_command_line_libraries.cmake
find_program(READELF readelf REQUIRED)
execute_process(COMMAND "${READELF}" -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]" needed "${dynamic}")
if(NOT needed MATCHES "libQt6Core")
  message(FATAL_ERROR "${PROGRAM} names no libQt6Core: the check reads nothing\n${dynamic}")
endif()
foreach(library libQt6Gui libQt6Widgets libQt6OpenGL libQt6XcbQpa)
  if(needed MATCHES "${library}")
    message(FATAL_ERROR "the command line loads ${library}:\n${needed}")
  endif()
endforeach()
