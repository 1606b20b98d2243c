# `make package`: a Debian package made by CPack from the install rules, with the
# compressed manual page in place of the plain one.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillbox developers")
set(CPACK_PACKAGE_CONTACT "Quillbox developers <quillbox@localhost>")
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
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};quillbox;program;/"
    "${PROJECT_BINARY_DIR};quillbox;manual_compressed;/")
# CPack sees only variables named CPACK_*.
set(CPACK_QBX_MAN_GZ "${qbx_man_gz}")
# Checked when the package is made, not when the build is configured, so `make`
# alone does not need the packaging tools.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_checks.cmake)
include(CPack)
