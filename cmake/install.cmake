# What `cmake --install` (and `make install`) puts in place: the program, its manual
# page, its README and the examples of running it (a systemd service and timer); the
# demo, benchmark and test tools stay in the build tree.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quillbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES examples/quillbox.service examples/quillbox.timer DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT program)
install(FILES man/quillbox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)

# The package carries the page compressed, as Debian's manual readers expect; it is
# made in the build and installed only when asked for by its component (the package
# does), so a plain install keeps the page as written.
find_program(QBX_GZIP gzip)
if(QBX_GZIP)
  set(qbx_man_gz ${PROJECT_BINARY_DIR}/man/quillbox.1.gz)
  add_custom_command(
    OUTPUT ${qbx_man_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/quillbox.1 ${PROJECT_BINARY_DIR}/man/quillbox.1
    # -n leaves name and time out of the header, so the same page gives the same bytes.
    COMMAND ${QBX_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/quillbox.1
    DEPENDS ${PROJECT_SOURCE_DIR}/man/quillbox.1
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(quillbox_man_gz ALL DEPENDS ${qbx_man_gz})
  install(FILES ${qbx_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT manual_compressed EXCLUDE_FROM_ALL)
else()
  message(NOTICE "gzip not found: `make package` cannot compress the manual page")
endif()
