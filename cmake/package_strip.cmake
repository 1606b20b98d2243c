# Run by CPack on the staged files, after its own stripping: the program loses the
# sections a Debian package leaves out (the compilers' notes in .comment and .note),
# as dh_strip does.
find_program(QBX_OBJCOPY objcopy)
if(NOT QBX_OBJCOPY)
  message(FATAL_ERROR "make package needs objcopy (Debian package binutils)")
endif()
file(GLOB_RECURSE qbx_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/quillbox"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/quillbox")
if(NOT qbx_programs)
  message(FATAL_ERROR "no bin/quillbox below ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(p IN LISTS qbx_programs)
  execute_process(COMMAND ${QBX_OBJCOPY} --remove-section=.comment --remove-section=.note ${p}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${p}")
  endif()
endforeach()
