# kx_add_module(<name> SOURCES ... [LIBS ...])
# A shared library loaded by file name: no "lib" prefix, in the common output directory.
function(kx_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# kx_add_threads_runtime(<target> <directory>)
# A target, built by default, that puts the shared threads runtime in a
# directory of modules. It does nothing beyond Windows, where the system
# provides the threads runtime.
function(kx_add_threads_runtime target directory)
  if(NOT WIN32)
    add_custom_target(${target})
    return()
  endif()
  set(copy ${directory}/libwinpthread-1.dll)
  add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy ${KX_THREADS_RUNTIME} ${copy}
                     DEPENDS ${KX_THREADS_RUNTIME})
  add_custom_target(${target} ALL DEPENDS ${copy})
endfunction()

# kx_avx2_sources(<source> ...)
# Vector kernels, compiled for AVX2 and FMA and reached only on processors that
# have them. mingw's GCC does not align the stack to 32 bytes, so vectors it
# spills must move unaligned.
function(kx_avx2_sources)
  set(options -mavx2 -mfma)
  if(WIN32)
    list(APPEND options -Wa,-muse-unaligned-vector-move)
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
