# The Windows cross-build (cmake/mingw-w64-x86_64.cmake), included by CMakeLists.txt
# once the program's targets are defined.

# Until the platform layer has a Win32 backend, the program, its libraries and the tools
# built on them do not compile for Windows. They stay out of `all` here, so that the
# build makes what does compile (the platform's Win32 pieces and their tests);
# `cmake --build build-windows --target quillbox` shows how far the program gets.
option(QBX_WINDOWS_PROGRAM "In a Windows build, build quillbox.exe and the tools as part of all" OFF)
if(NOT QBX_WINDOWS_PROGRAM)
  set_target_properties(
    quillbox qbx_testkit make_demo_bbs make_workload syscall_floor render_web_fixture qbx_web
    qbx_runtime qbx_files qbx_terminal qbx_records qbx_memory qbx_bbsconfig qbx_bbsdata qbx_screen qbx_ui qbx_driver
    PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

# GoogleTest, built from Debian's source package (googletest) with the cross-compiler.
if(QBX_TESTS)
  set(QBX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree, built into a Windows build")
  if(EXISTS ${QBX_GTEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${QBX_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Its code is not held to this project's warnings, and to the tests its headers
    # are system headers, as an installed GoogleTest's are.
    foreach(target gtest gtest_main)
      set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "")
      get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
      set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
    endforeach()
    set(GTest_FOUND TRUE)
    # The tests that build for Windows, run under wine (tests/CMakeLists.txt).
    set(QBX_WINDOWS_TESTS TRUE)
  else()
    message(NOTICE "GoogleTest's source not found in ${QBX_GTEST_SOURCE} (Debian: googletest): "
                   "the tests are not built")
  endif()
endif()
