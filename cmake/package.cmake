# `make package`: a Debian package made by CPack from the install rules, with the
# compressed manual page in place of the plain one, and the files Debian asks of a
# package: its copyright, its changelog and the overrides of lintian's spelling tags
# for the BBS's own texts.

# The maintainer, named here only: the package's Maintainer field, its changelog and
# its copyright file take it from here.
set(QBX_MAINTAINER "Quillbox developers <maintainers@quillbox.org>")

set(qbx_package_docs ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${qbx_package_docs}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${qbx_package_docs}/changelog @ONLY)
install(FILES ${qbx_package_docs}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT package_docs EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME quillbox COMPONENT package_docs EXCLUDE_FROM_ALL)
if(QBX_GZIP)
  set(qbx_changelog_gz ${qbx_package_docs}/changelog.gz)
  add_custom_command(
    OUTPUT ${qbx_changelog_gz}
    # -n leaves name and time out of the header; -k keeps the plain one beside it.
    COMMAND ${QBX_GZIP} -9 -n -k -f ${qbx_package_docs}/changelog
    DEPENDS ${qbx_package_docs}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(quillbox_changelog_gz ALL DEPENDS ${qbx_changelog_gz})
  install(FILES ${qbx_changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT package_docs EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillbox developers")
set(CPACK_PACKAGE_CONTACT "${QBX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FILES.BBS lists from the file areas of a SearchLight BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbox reads the binary databases of a SearchLight bulletin board
system (CONFIG.SL2, NODES.SL2, FILEDIR.SL2 and each file area's list with
its extended descriptions) and writes one plain-text FILES.BBS list per
file area, in the layout BBS software expects. It runs beside live BBS
nodes under DOSBox or dosemu that keep using the same files, on a
terminal or in batch from a command file, from cron for instance.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_strip.cmake)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};quillbox;program;/"
    "${PROJECT_BINARY_DIR};quillbox;manual_compressed;/"
    "${PROJECT_BINARY_DIR};quillbox;package_docs;/")
# CPack sees only variables named CPACK_*.
set(CPACK_QBX_MAN_GZ "${qbx_man_gz}")
set(CPACK_QBX_CHANGELOG_GZ "${qbx_changelog_gz}")
set(CPACK_QBX_CHANGELOG "${qbx_package_docs}/changelog")
# Checked when the package is made, not when the build is configured, so `make`
# alone does not need the packaging tools.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_checks.cmake)
include(CPack)
