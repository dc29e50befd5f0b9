# velmar_resources: the Windows executable's resources (icon 32512, version block, manifest) as
# an object library; link it into the one program that should carry them.
enable_language(RC)
set(VELMAR_ICON_FILE ${PROJECT_SOURCE_DIR}/icons/icon.ico)
set(VELMAR_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/src/platform/win32/resources/app.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/platform/win32/resources/velmar.rc.in
               ${PROJECT_BINARY_DIR}/resources/velmar.rc @ONLY)
add_library(velmar_resources OBJECT ${PROJECT_BINARY_DIR}/resources/velmar.rc)
# windres does not see through the icon and manifest: rebuild when either changes.
set_source_files_properties(${PROJECT_BINARY_DIR}/resources/velmar.rc PROPERTIES
  OBJECT_DEPENDS "${VELMAR_ICON_FILE};${VELMAR_MANIFEST_FILE}")
