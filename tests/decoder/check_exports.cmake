# The library's dynamic symbol table must define exactly the three decoding exports.
execute_process(COMMAND nm -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
list(FILTER symbols EXCLUDE REGEX "^$")
list(SORT symbols)
set(expected DecodeMemory DecryptAndDecodeMemory GetMemoryFormat)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported symbols are '${symbols}', expected '${expected}'")
endif()
