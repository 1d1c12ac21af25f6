# The Debian package, made by CPack's DEB generator (scripts/package): its
# name, version and maintainer come from the project's names and version,
# its dependencies from dpkg-shlibdeps over the installed program.
if(NOT BW_BUILD_APP)
  return()
endif()
include(GNUInstallDirs)

string(REPLACE "_" "-" bw_package ${PROJECT_NAME})
set(bw_docdir ${CMAKE_INSTALL_DATADIR}/doc/${bw_package})
# bw_install_gzipped(SOURCE DESTINATION): installs SOURCE with .gz added to
# its name, compressed as Debian keeps manual pages and a native package's
# changelog: at the highest level, without a name or timestamp.
function(bw_install_gzipped source destination)
  cmake_path(GET source FILENAME name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9nc ${source}
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.gz DESTINATION ${destination})
endfunction()
bw_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog ${bw_docdir})
bw_install_gzipped(${PROJECT_SOURCE_DIR}/native/app/${PROJECT_NAME}.1 ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${bw_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${bw_package})
set(CPACK_PACKAGE_VENDOR ${BW_VENDOR})
set(CPACK_PACKAGE_CONTACT ${BW_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION ${BW_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# misc: the archive has no office section (lintian: unknown-section); the
# menu entry's categories say Office and Finance.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The page draws its placeholder picture as a colour emoji; without the font
# it is an empty box and everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
