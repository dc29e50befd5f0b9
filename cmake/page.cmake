# velmar_page_build(<stamp-variable>): builds the page (web/, npm) as a step of the build, again
# only when one of its inputs changed. Sets <stamp-variable> to the file the step writes last,
# which steps that use web/dist depend on. The stamp lies beside the page's packages, so every
# build folder shares one page build.
function(velmar_page_build stamp_var)
  set(web ${PROJECT_SOURCE_DIR}/web)
  find_program(VELMAR_NPM npm REQUIRED)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false
       ${web}/src/* ${web}/assets/* ${web}/scripts/* ${web}/lint/*)
  # Written by the page build itself.
  list(FILTER inputs EXCLUDE REGEX "/assets/(.*\\.key|fonts/.*\\.woff2|pictures/.*\\.(png|webp))$")
  list(APPEND inputs ${web}/index.html ${web}/package.json ${web}/package-lock.json
       ${web}/vite.config.ts ${web}/tsconfig.json)
  set(stamp ${web}/node_modules/.velmar-page-built)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${VELMAR_NPM} run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${inputs}
    WORKING_DIRECTORY ${web}
    COMMENT "Building the page"
    USES_TERMINAL
    VERBATIM)
  add_custom_target(velmar_page DEPENDS ${stamp})
  set(${stamp_var} ${stamp} PARENT_SCOPE)
endfunction()
