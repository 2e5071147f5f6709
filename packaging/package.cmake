# Manual pages, Debian documentation and the Debian package (scripts/package.sh runs cpack over these rules).
# CPack's DEB generator packs exactly what the install rules put down, so the package and
# `cmake --install` cannot drift apart, and the version is project()'s.

set(QUARNEL_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${QUARNEL_PACKAGING_OUT}/changelog @ONLY)

# gzip -n leaves out the name and time stamp so the package comes out the same on every build.
function(quarnel_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

set(QUARNEL_MAN_PAGES quarnel-cli)
if(QUARNEL_BUILD_GUI)
  list(APPEND QUARNEL_MAN_PAGES quarnel)
endif()
set(QUARNEL_PACKAGING_FILES)
foreach(page ${QUARNEL_MAN_PAGES})
  quarnel_gzip(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 ${QUARNEL_PACKAGING_OUT}/${page}.1.gz)
  list(APPEND QUARNEL_PACKAGING_FILES ${QUARNEL_PACKAGING_OUT}/${page}.1.gz)
  install(FILES ${QUARNEL_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
endforeach()
quarnel_gzip(${QUARNEL_PACKAGING_OUT}/changelog ${QUARNEL_PACKAGING_OUT}/changelog.gz)
list(APPEND QUARNEL_PACKAGING_FILES ${QUARNEL_PACKAGING_OUT}/changelog.gz)
add_custom_target(quarnel_packaging_files ALL DEPENDS ${QUARNEL_PACKAGING_FILES})
install(FILES ${QUARNEL_PACKAGING_OUT}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarnel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Quarnel maintainers <support@quarnel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide a text or a small file inside a JPEG picture")
# The summary above is the synopsis; CPack indents these lines and marks the empty one as a paragraph break.
set(CPACK_PACKAGE_DESCRIPTION "Quarnel packs a secret (a text, or a small file with its name) into a small
container, enciphers it with a password and writes it into the pixel sums of
the picture's 16 x 16 blocks, checking that every bit survives JPEG
compression before the file is written. It reveals the secret again with the
same password and key file.

The package holds the desktop program (Russian interface) and the
command-line tool quarnel-cli. The shipped key file is the same for
everyone; quarnel-cli keygen --install makes a personal one.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quarnel.example/quarnel/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
