# Run by CPack before it makes the package. Without dpkg-shlibdeps CPack would make a
# package with no dependencies at all and say so only in passing.
find_program(QBX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT QBX_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "make package needs dpkg-shlibdeps (Debian package dpkg-dev)")
endif()
if(NOT CPACK_QBX_MAN_GZ OR NOT EXISTS "${CPACK_QBX_MAN_GZ}")
  message(FATAL_ERROR "make package needs the compressed manual page: install gzip and build again")
endif()
