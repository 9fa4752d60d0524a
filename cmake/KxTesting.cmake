# Test framework: the installed GTest natively; built from Debian's source
# package when cross-compiling for Windows.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # A newer compiler's warnings in the framework's own code must not stop our build.
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
  set(KX_GTEST_LIBS GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()
else()
  find_package(GTest REQUIRED)
  set(KX_GTEST_LIBS GTest::gtest GTest::gtest_main GTest::gmock)
endif()
include(GoogleTest)

# kx_add_test(<name> SOURCES ... [LIBS ...] [DEPENDS ...] [WINE_RUNNER ...] [SHARDS n])
# Natively every case is its own CTest test; under wine one process runs all
# cases of an executable, because each wine start costs seconds. WINE_RUNNER is
# a command that runs the program under wine in its stead; it gets the program
# as its last argument. SHARDS splits the cases among n wine processes (every
# n-th case each), for executables whose cases spend long waits.
function(kx_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;DEPENDS;WINE_RUNNER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${KX_GTEST_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(CMAKE_CROSSCOMPILING AND ARG_WINE_RUNNER)
    add_test(NAME ${name} COMMAND ${ARG_WINE_RUNNER} $<TARGET_FILE:${name}> WORKING_DIRECTORY ${KX_OUTPUT_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  elseif(CMAKE_CROSSCOMPILING AND ARG_SHARDS)
    math(EXPR last_shard "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last_shard})
      add_test(NAME ${name}_${shard} COMMAND ${name} WORKING_DIRECTORY ${KX_OUTPUT_DIR})
      set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT 600
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${KX_OUTPUT_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${KX_OUTPUT_DIR}
                         DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
