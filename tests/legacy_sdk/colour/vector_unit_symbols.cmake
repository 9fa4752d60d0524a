# The vector road's object, built for AVX2 and FMA, must define no code other
# units could bind to but its kernel table: an inline function or template
# it shared could be taken from it by the linker and run AVX2 code on a
# processor without it.
execute_process(COMMAND ${NM} -C --defined-only --extern-only ${OBJECT}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECT}")
endif()
# Code only (global, weak or unique text): compiler-made data such as the
# exception personality's weak reference holds no instruction.
string(REGEX MATCHALL "[^\n]* [TWiu] [^\n]*" code "${symbols}")
string(REGEX REPLACE "[^;]* [TWiu] " "" names "${code}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "oru::vector_color_kernels()")
  message(FATAL_ERROR "the vector unit exports more than its kernel table:\n${symbols}")
endif()
