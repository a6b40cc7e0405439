# Warnings for the project's own code.
add_library(qh_warnings INTERFACE)
target_compile_options(qh_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

# Sanitizer options, carried by every target of ours when QH_SANITIZE is on.
add_library(qh_sanitizers INTERFACE)
if(QH_SANITIZE)
  target_compile_options(qh_sanitizers INTERFACE -fsanitize=address,undefined
                                                 -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qh_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

add_library(qh_settings INTERFACE)
target_link_libraries(qh_settings INTERFACE qh_warnings qh_sanitizers)
