# Refuses an include of a header that a folder's layer may not use.
# Called as: cmake -DSOURCE_DIR=<src> -DRULES=<rules.cmake> -P check_includes.cmake
#
# RULES sets `checked_folders` and, per folder, `allowed_<folder>`: the folders ("utils/")
# and single headers ("dna/vehicle_preview.hpp") its includes may name besides its own.
# Both forms are read. A quoted include without a "/" is allowed when it names a file beside
# the includer, where the compiler looks first; any other is found on the include paths and
# goes through the table like the rest, as a single header its folder may use. An include in
# angle brackets names a header of the tree when its first folder is a folder of SOURCE_DIR
# (every target searches SOURCE_DIR); any other is a system or library header. A path
# holding a ".." is refused in either form: it could leave a folder it starts with.
include(${RULES})

# Sets `result` TRUE when a file of `folder`, in the directory `beside`, may include
# `included`, written between `opening` (a quotation mark or "<") and its closing character.
function(include_allowed folder beside opening included result)
  set(${result} TRUE PARENT_SCOPE)
  if(included MATCHES "(^|/)\\.\\.(/|$)")
    set(${result} FALSE PARENT_SCOPE)
    return()
  endif()
  if(opening STREQUAL "\"" AND NOT included MATCHES "/" AND EXISTS ${beside}/${included}
     AND NOT IS_DIRECTORY ${beside}/${included})
    return()
  endif()
  if(included MATCHES "^${folder}/")
    return()
  endif()
  string(REGEX REPLACE "/.*" "" first_folder "${included}")
  if(opening STREQUAL "<" AND NOT IS_DIRECTORY ${SOURCE_DIR}/${first_folder})
    return()
  endif()
  foreach(permitted ${allowed_${folder}})
    if(included STREQUAL permitted)
      return()
    elseif(permitted MATCHES "/$")
      string(FIND "${included}" "${permitted}" at)
      if(at EQUAL 0)
        return()
      endif()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

set(refused "")
foreach(folder ${checked_folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
  list(SORT sources)
  foreach(source ${sources})
    get_filename_component(beside ${source} DIRECTORY)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1;\\2"
                           parts "${line}")
      list(GET parts 0 opening)
      list(GET parts 1 included)
      include_allowed(${folder} "${beside}" "${opening}" "${included}" allowed)
      if(NOT allowed)
        if(opening STREQUAL "<")
          set(written "<${included}>")
        else()
          set(written "\"${included}\"")
        endif()
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND refused "  ${shown}: ${written}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(refused)
  message(FATAL_ERROR "Includes that reach a layer the folder may not use, or hold a \"..\" "
                      "(the table is in src/CMakeLists.txt):\n${refused}")
endif()
