# The vector road's object, built for AVX2 and FMA, must define no symbol
# other units could bind to but its kernel table: an inline function or
# template it shared could be taken from it by the linker and run AVX2 code
# on a processor without it.
execute_process(COMMAND ${NM} -C --defined-only --extern-only ${OBJECT}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECT}")
endif()
# DW.ref.* words only point at the exception personality routine (instrumented
# builds emit one): data, no code to take.
string(REGEX REPLACE "[^\n]* [A-Za-z] DW\\.ref\\.[^\n]*" "" kept "${symbols}")
string(REGEX REPLACE "[^\n]* [A-Za-z] " "" names "${kept}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "oru::vector_color_kernels()")
  message(FATAL_ERROR "the vector unit exports more than its kernel table:\n${symbols}")
endif()
