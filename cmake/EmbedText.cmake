# cmake -DINPUT=file -DOUTPUT=file.cpp -DINCLUDE=header -DNAMESPACE=ns -DFUNCTION=name -P EmbedText.cmake
# Writes a C++ source whose function returns the input file's text.
file(READ "${INPUT}" content)
set(delimiter "sv_embed")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )${delimiter}\"")
endif()
set(text "// Generated at build time from ${INPUT}: edit that file instead.\n")
string(APPEND text "#include \"${INCLUDE}\"\n\n")
string(APPEND text "namespace ${NAMESPACE} {\n\n")
string(APPEND text "std::string_view ${FUNCTION}() {\n    return R\"${delimiter}(${content})${delimiter}\";\n}\n\n")
string(APPEND text "} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${text}")
