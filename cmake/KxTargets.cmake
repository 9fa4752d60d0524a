# kx_add_module(<name> SOURCES ... [LIBS ...])
# A shared library loaded by file name: no "lib" prefix, in the common output directory.
function(kx_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
