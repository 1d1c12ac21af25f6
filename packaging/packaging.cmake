# The Debian package, made by CPack's DEB generator (scripts/package): its
# name, version and maintainer come from the project's names and version,
# its dependencies from dpkg-shlibdeps over the installed program.
if(NOT BW_BUILD_APP)
  return()
endif()
include(GNUInstallDirs)

string(REPLACE "_" "-" bw_package ${PROJECT_NAME})
set(bw_docdir ${CMAKE_INSTALL_DATADIR}/doc/${bw_package})
# Debian keeps a native package's changelog compressed, without a timestamp.
set(bw_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bw_changelog})
execute_process(COMMAND gzip -9nc ${bw_changelog}
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${bw_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${bw_package})
set(CPACK_PACKAGE_VENDOR ${BW_VENDOR})
set(CPACK_PACKAGE_CONTACT ${BW_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION ${BW_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
