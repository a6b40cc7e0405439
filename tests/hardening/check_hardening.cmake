# Checks with readelf that FILE was built hardened: full RELRO (a GNU_RELRO segment and
# BIND_NOW), a stack that is not executable and the stack protector (__stack_chk_fail); an
# EXECUTABLE must also be position-independent (type DYN), and with FORTIFIED_CALLS the file
# must hold fortified calls (__*_chk). Every missing property is reported, then the script fails.
function(read_elf option output)
  execute_process(COMMAND ${READELF} -W ${option} ${FILE} OUTPUT_VARIABLE text
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf ${option} failed on ${FILE}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

read_elf(--file-header header)
read_elf(--segments segments)
read_elf(--dynamic dynamic)
read_elf(--dyn-syms symbols)

# require(<text> <pattern> <problem>): notes <problem> when <text> does not match <pattern>.
set(missing "")
function(require text pattern problem)
  if(NOT text MATCHES "${pattern}")
    set(missing ${missing} "${problem}" PARENT_SCOPE)
  endif()
endfunction()

if(EXECUTABLE)
  string(REGEX MATCH "Type: +([A-Z]+)" type "${header}")
  require("${CMAKE_MATCH_1}" "^DYN$"
          "not a position-independent executable (type ${CMAKE_MATCH_1})")
endif()
require("${segments}" "GNU_RELRO" "no GNU_RELRO segment")
require("${dynamic}" "BIND_NOW" "symbols are not bound at load (no BIND_NOW)")
# The flags follow the segment's offset, addresses and sizes.
string(REPEAT " +0x[0-9a-f]+" 5 numbers)
string(REGEX MATCH "GNU_STACK${numbers} +([RWE]+)" stack "${segments}")
require("${CMAKE_MATCH_1}" "^RW$"
        "the stack is not read-write only (GNU_STACK flags '${CMAKE_MATCH_1}')")
require("${symbols}" "__stack_chk_fail" "no __stack_chk_fail: built without the stack protector")
if(FORTIFIED_CALLS)
  require("${symbols}" "__[a-z0-9_]+_chk[@ \n]"
          "no fortified call (__*_chk): built without _FORTIFY_SOURCE")
endif()

if(missing)
  list(JOIN missing "\n  " lines)
  message(FATAL_ERROR "${FILE} is not hardened:\n  ${lines}")
endif()
