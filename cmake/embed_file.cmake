# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=Symbol -P embed_file.cmake
# Writes a C++ source that holds the bytes of INPUT, so that the program
# needs no data file beside it: std::string_view patdb::embedded::NAME().
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Made from ${INPUT} by cmake/embed_file.cmake.\n"
  "#include <string_view>\n"
  "namespace patdb::embedded {\n"
  "namespace {\n"
  "constexpr char kBytes[${size} + 1] = {\n${bytes}'\\0'};\n"
  "}  // namespace\n"
  "std::string_view ${NAME}() { return {kBytes, ${size}}; }\n"
  "}  // namespace patdb::embedded\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
