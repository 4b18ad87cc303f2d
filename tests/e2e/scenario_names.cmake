# The scenarios of a scenario script, in the script's order: the names of its functions
# "scenario_NAME() {", so that a scenario written there is a test without a second list.
# Configuring again follows each change of the script.
function(kinfolio_scenario_names variable script)
  file(STRINGS "${script}" definitions REGEX "^scenario_[a-z0-9_]+\\(\\) *\\{")
  set(names "")
  foreach(definition IN LISTS definitions)
    string(REGEX REPLACE "^scenario_([a-z0-9_]+)\\(\\).*" "\\1" name "${definition}")
    list(APPEND names "${name}")
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${script} defines no scenario_NAME function")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()
