# What `cmake --install` puts beside the programs, and the Debian package that
# CPack makes of it (scripts/package). The package's version is the
# project's, and its maintainer stands in the changelog as well.
set(VTR_PACKAGE_MAINTAINER "VANTOR developers <vantor@example.org>")

# Man pages and the changelog are installed compressed, as a distribution
# ships them: gzip -9n, so that the same sources give the same bytes. The
# output's directory is made here, since Ninja makes it for a command and
# Make does not.
function(vtr_gzip source output)
  get_filename_component(output_dir ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${output_dir})
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(VTR_MAN_PAGES vtrman.1 vtrprint.1 vtrbind.1 vantor.prn.5 vtrbind-markup.5)
set(VTR_COMPRESSED_DOCS)
foreach(page ${VTR_MAN_PAGES})
  vtr_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  list(APPEND VTR_COMPRESSED_DOCS ${PROJECT_BINARY_DIR}/man/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
vtr_gzip(${PROJECT_BINARY_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
list(APPEND VTR_COMPRESSED_DOCS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${VTR_COMPRESSED_DOCS})

install(FILES README.md packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VTR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-displaying documents and printer setup")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Programs of the VANTOR word processor family for text terminals.
vtrman is a self-displaying document: one program that carries one document
and shows it full-screen on an 80-column text grid, with menu choices, Find,
help and printing. vtrbind makes such programs from plain text documents,
checks documents and reads them back out. vtrprint asks which printer is
attached and writes the printer definition file vantor.prn.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VTR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from dpkg-shlibdeps: what the programs link, which is libc.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
