# Writes a C++ source that holds the bytes of one file as constant data.
# Called as: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed_file.cmake
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <span>\n\n"
"namespace qh {\n\nnamespace {\nalignas(16) constexpr unsigned char data[] = {\n${bytes}0};\n}  // namespace\n\n"
"std::span<const unsigned char> ${SYMBOL}() { return {data, ${size}}; }\n\n}  // namespace qh\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
