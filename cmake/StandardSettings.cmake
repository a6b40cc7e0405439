# Warnings for the project's own code. They are errors only where our own builds ask for it:
# a packager's compiler or flags may warn where ours does not.
add_library(qh_warnings INTERFACE)
target_compile_options(qh_warnings INTERFACE -Wall -Wextra -Wpedantic
                                             $<$<BOOL:${QH_WERROR}>:-Werror>)

# Hardening, as a distribution builds the programs that read untrusted files: stack protector,
# fortified calls, position-independent executables, full RELRO and a stack that is not
# executable (tests/hardening checks the built files). _FORTIFY_SOURCE needs optimization, is
# left to the distribution's flags when they set it, and is off with the sanitizers, which
# would not see into the fortified calls.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
add_library(qh_hardening INTERFACE)
target_compile_options(qh_hardening INTERFACE -fstack-protector-strong)
target_link_options(qh_hardening INTERFACE -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
if(NOT QH_SANITIZE AND NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  target_compile_definitions(qh_hardening INTERFACE
                             $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

# Sanitizer options, carried by every target of ours when QH_SANITIZE is on.
add_library(qh_sanitizers INTERFACE)
if(QH_SANITIZE)
  target_compile_options(qh_sanitizers INTERFACE -fsanitize=address,undefined
                                                 -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qh_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

add_library(qh_settings INTERFACE)
target_link_libraries(qh_settings INTERFACE qh_warnings qh_hardening qh_sanitizers)

# qh_embed_file(<target> <symbol> <input>): compiles the bytes of <input> into <target>,
# reachable as `std::span<const unsigned char> <symbol>()`. The input may be a file made
# during the build (for instance $<TARGET_FILE:...>); pass DEPENDS for such a target.
function(qh_embed_file target symbol input)
  cmake_parse_arguments(EMBED "" "" "DEPENDS" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${EMBED_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  # A custom command's output gets a build rule only in its own directory: compile it there,
  # in an object library, and link that into the target wherever the target was created.
  add_library(qh_embedded_${symbol} OBJECT ${output})
  target_link_libraries(${target} PRIVATE qh_embedded_${symbol})
endfunction()
