# Script mode: writes OUT, a C++ source with every file named in LIST (paths inside FOLDER; every
# file of FOLDER when no LIST is given) compressed by BROTLI, as the table velmar::embedded::SYMBOL.
if(DEFINED LIST)
  file(STRINGS ${LIST} files)
else()
  if(NOT EXISTS ${FOLDER}/index.html)
    message(FATAL_ERROR "The page build is missing: ${FOLDER}/index.html does not exist.")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*)
  list(SORT files)
endif()
set(body "")
set(rows "")
set(index 0)
foreach(rel IN LISTS files)
  set(src ${FOLDER}/${rel})
  file(SIZE ${src} size)
  set(tmp ${OUT}.${index}.br)
  execute_process(COMMAND ${BROTLI} --quality=11 --force --output=${tmp} ${src}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${src}")
  endif()
  file(READ ${tmp} hex HEX)
  file(REMOVE ${tmp})
  string(LENGTH "${hex}" hex_len)
  math(EXPR packed "${hex_len} / 2")
  # Lines of 32 bytes; "\xNN" escapes never run into each other since each is followed by "\".
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REPEAT "\\\\x.." 32 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\"\n\"" escaped "${escaped}")
  string(APPEND body "static const char data${index}[] =\n\"${escaped}\";\n")
  string(APPEND rows "    {\"/${rel}\", {data${index}, ${packed}}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from ${FOLDER}; do not edit.\n"
  "#include <span>\n#include \"shell/assets.hpp\"\n"
  "namespace velmar::embedded {\nnamespace {\n${body}"
  "const velmar::shell::PackedAsset entries[] = {\n${rows}};\n}  // namespace\n"
  "extern const std::span<const velmar::shell::PackedAsset> ${SYMBOL}{entries};\n}\n")
file(RENAME ${OUT}.tmp ${OUT})
