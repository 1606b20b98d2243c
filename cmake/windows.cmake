# The Windows cross-build (cmake/mingw-w64-x86_64.cmake), included by CMakeLists.txt
# once the program's targets are defined.

# quillbox.exe is part of `all`, linked statically (no DLL beside it). The tools built
# on the program are not: the checks under wine compare with the Linux build's demo and
# workload, made by the Linux tools. With QBX_WINDOWS_PROGRAM off only every file is
# compiled (main.cpp as an object), for a platform without all of its Win32 parts.
option(QBX_WINDOWS_PROGRAM "In a Windows build, build quillbox.exe as part of all" ON)
set_target_properties(qbx_testkit make_demo_bbs make_workload syscall_floor render_web_fixture
                      PROPERTIES EXCLUDE_FROM_ALL ON)
if(NOT QBX_WINDOWS_PROGRAM)
  set_target_properties(quillbox PROPERTIES EXCLUDE_FROM_ALL ON)
  add_library(qbx_main_object OBJECT ${PROJECT_SOURCE_DIR}/src/driver/main.cpp)
  target_link_libraries(qbx_main_object PRIVATE qbx_driver)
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
