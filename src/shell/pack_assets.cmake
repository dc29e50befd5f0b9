# velmar_pack_assets(<target> <symbol> <folder>): packs every file below <folder> into <target> as
#   namespace velmar::embedded { extern const std::span<const velmar::shell::PackedAsset> <symbol>; }
# each file stored as a raw Brotli stream, keyed by its URL path ("/" + path inside <folder>).
# velmar_pack_assets(... AFTER <file>): <folder> is written by the build step whose output is
#   <file>; its files are listed when they are packed, after that step.
find_program(VELMAR_BROTLI brotli REQUIRED)


function(velmar_pack_assets target symbol folder)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "AFTER" "")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/packed_${symbol}.cpp)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pack_assets_script.cmake)
  if(arg_AFTER)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DOUT=${out} -DSYMBOL=${symbol}
              -DBROTLI=${VELMAR_BROTLI} -P ${script}
      DEPENDS ${arg_AFTER} ${script}
      COMMENT "Packing the page files of ${folder}"
      VERBATIM)
    target_sources(${target} PRIVATE ${out})
    return()
  endif()
  if(NOT EXISTS ${folder}/index.html)
    message(FATAL_ERROR
      "The page build is missing: ${folder}/index.html does not exist. Build the page first "
      "(cd web && npm ci && npm run build), or configure with -DVELMAR_BUILD_APP=OFF.")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/packed_${symbol}.list)
  string(REPLACE ";" "\n" lines "${files}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${lines}\n")
  list(TRANSFORM files PREPEND ${folder}/ OUTPUT_VARIABLE inputs)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DLIST=${list_file} -DOUT=${out}
            -DSYMBOL=${symbol} -DBROTLI=${VELMAR_BROTLI} -P ${script}
    DEPENDS ${inputs} ${list_file} ${script}
    COMMENT "Packing the page files of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
