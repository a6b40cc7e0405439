# The program's version is the one project() gives. Code reads it from the generated
# header program_version.hpp (target qh_version); config/app.json states it again for the
# window shell's context, so the configuration stops when the two differ.
set(qh_app_json ${PROJECT_SOURCE_DIR}/config/app.json)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qh_app_json})
file(READ ${qh_app_json} qh_app_config)
string(JSON qh_app_version GET "${qh_app_config}" version)
if(NOT qh_app_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "config/app.json gives the version ${qh_app_version}, but CMakeLists.txt "
                      "gives ${PROJECT_VERSION}: make them the same")
endif()

set(qh_version_dir ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/program_version.hpp.in
               ${qh_version_dir}/program_version.hpp @ONLY)
add_library(qh_version INTERFACE)
target_include_directories(qh_version INTERFACE ${qh_version_dir})
