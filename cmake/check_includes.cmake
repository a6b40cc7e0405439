# Refuses an include of a header that a folder's layer may not use.
# Called as: cmake -DSOURCE_DIR=<src> -DRULES=<rules.cmake> -P check_includes.cmake
#
# RULES sets `checked_folders` and, per folder, `allowed_<folder>`: the folders ("utils/")
# and single headers ("dna/vehicle_preview.hpp") its includes may name besides its own.
# An include without a "/" names a file next to the includer and is always allowed.
include(${RULES})

set(refused "")
foreach(folder ${checked_folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
  list(SORT sources)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "/" OR included MATCHES "^${folder}/")
        continue()
      endif()
      set(allowed FALSE)
      foreach(permitted ${allowed_${folder}})
        if(included STREQUAL permitted)
          set(allowed TRUE)
        elseif(permitted MATCHES "/$")
          string(FIND "${included}" "${permitted}" at)
          if(at EQUAL 0)
            set(allowed TRUE)
          endif()
        endif()
      endforeach()
      if(NOT allowed)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND refused "  ${shown}: \"${included}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(refused)
  message(FATAL_ERROR "Includes that reach a layer the folder may not use "
                      "(the table is in src/CMakeLists.txt):\n${refused}")
endif()
