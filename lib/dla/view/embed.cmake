# Turns one file into a C++ source holding its bytes, so that the page writer
# carries its script, style and three.js inside the program and needs no file
# at run time. Run as `cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed.cmake`;
# the result defines `std::string_view dla::view::assets::NAME()`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# One \xNN escape per byte: the next escape's backslash ends each one, so no
# following character can be read as part of it.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
file(WRITE "${OUTPUT}.tmp"
     "// Generated from ${INPUT} by embed.cmake; do not edit.\n"
     "#include <string_view>\n"
     "namespace dla::view::assets {\n"
     "std::string_view ${NAME}() {\n"
     "  static constexpr char bytes[] = \"${escaped}\";\n"
     "  return {bytes, ${byte_count}};\n"
     "}\n"
     "}  // namespace dla::view::assets\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
