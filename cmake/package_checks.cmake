# Run by CPack before it makes the package. Without dpkg-shlibdeps CPack would make a
# package with no dependencies at all and say so only in passing.
find_program(QBX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT QBX_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "make package needs dpkg-shlibdeps (Debian package dpkg-dev)")
endif()
if(NOT CPACK_QBX_MAN_GZ OR NOT EXISTS "${CPACK_QBX_MAN_GZ}")
  message(FATAL_ERROR "make package needs the compressed manual page: install gzip and build again")
endif()
if(NOT CPACK_QBX_CHANGELOG_GZ OR NOT EXISTS "${CPACK_QBX_CHANGELOG_GZ}")
  message(FATAL_ERROR "make package needs the compressed changelog: install gzip and build again")
endif()
# The changelog's latest entry is the version the package is made of.
file(STRINGS "${CPACK_QBX_CHANGELOG}" qbx_latest LIMIT_COUNT 1)
if(NOT qbx_latest MATCHES "^quillbox \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in begins with \"${qbx_latest}\": add an entry for ${CPACK_PACKAGE_VERSION} at its top")
endif()
