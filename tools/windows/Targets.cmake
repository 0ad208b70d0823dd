# The cross build for Windows, part two (included from the top CMakeLists.txt when WIN32, after the
# core): the programs, in a folder of their own that never holds a library, and the Windows tests that
# the Linux build runs under wine (tests/windows/CMakeLists.txt).
set(QX_PROGRAMS_DIR "${CMAKE_BINARY_DIR}/programs")
set(QX_WINDOWS_TESTS_DIR "${CMAKE_BINARY_DIR}/tests")

# Sample data is for the Linux tools and tests.
set_target_properties(qxsample PROPERTIES EXCLUDE_FROM_ALL ON)

# Both programs carry the version record and the application manifest as resources.
enable_language(RC)
set(QX_MANIFEST "${PROJECT_SOURCE_DIR}/shell/win/qx_conv19_20.manifest")
set(QX_PROGRAM_RESOURCES "${CMAKE_BINARY_DIR}/generated/qx_conv19_20.rc")
configure_file("${PROJECT_SOURCE_DIR}/shell/qx_conv19_20.rc.in" "${QX_PROGRAM_RESOURCES}" @ONLY)
set_source_files_properties("${QX_PROGRAM_RESOURCES}" PROPERTIES OBJECT_DEPENDS "${QX_MANIFEST}")

add_executable(qx_conv19_20_cli "${PROJECT_SOURCE_DIR}/shell/cli/qx_conv19_20_cli.cpp" "${QX_PROGRAM_RESOURCES}")
target_link_libraries(qx_conv19_20_cli PRIVATE qxcore)

# The window on the Win32 API over the same core (shell/win/; Qt draws it on Linux).
add_library(qxwinwindow STATIC
  "${PROJECT_SOURCE_DIR}/shell/win/MainFm.cpp"
  "${PROJECT_SOURCE_DIR}/shell/win/LoginBox.cpp"
  "${PROJECT_SOURCE_DIR}/shell/win/VersionRecord.cpp")
target_link_libraries(qxwinwindow PUBLIC qxcore comctl32 version)
add_executable(qx_conv19_20 WIN32 "${PROJECT_SOURCE_DIR}/shell/win/qx_conv19_20.cpp" "${QX_PROGRAM_RESOURCES}")
target_link_libraries(qx_conv19_20 PRIVATE qxwinwindow)
target_link_options(qx_conv19_20 PRIVATE -municode)

set_target_properties(qx_conv19_20_cli qx_conv19_20 PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QX_PROGRAMS_DIR}")

option(QX_WINDOWS_TESTS "Build the Windows tests that run under wine" ON)
if(QX_WINDOWS_TESTS)
  # GoogleTest from Debian's sources, built by the cross compilers.
  set(QX_GOOGLETEST_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources (Debian's googletest)")
  if(NOT EXISTS "${QX_GOOGLETEST_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "Нет ${QX_GOOGLETEST_DIR}: установите googletest (tools/install_deps.sh).")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory("${QX_GOOGLETEST_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

  # Loads the client library by name and uses it the way the converter will (tests/windows/).
  add_executable(qx_client_probe "${PROJECT_SOURCE_DIR}/tests/windows/ClientProbe.cpp")
  target_include_directories(qx_client_probe PRIVATE "${QX_STAGING_INCLUDE_DIR}" "${PROJECT_SOURCE_DIR}")
  target_link_options(qx_client_probe PRIVATE -municode)

  # The system interface's Windows side on its own, before the rest of the core compiles for Windows.
  add_library(qxsystem STATIC "${PROJECT_SOURCE_DIR}/platform/SystemWindows.cpp"
                               "${PROJECT_SOURCE_DIR}/platform/ConsoleWindows.cpp")
  target_include_directories(qxsystem PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(qxsystem PRIVATE ${QX_SYSTEM_LIBRARIES})
  file(GLOB QX_PLATFORM_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/platform/*.cpp")
  add_executable(qx_platform_tests ${QX_PLATFORM_TEST_SOURCES})
  target_link_libraries(qx_platform_tests PRIVATE qxsystem gtest gtest_main)

  # The console's output and its control events (tests/windows/console_test.sh).
  add_executable(qx_console_probe "${PROJECT_SOURCE_DIR}/tests/windows/ConsoleProbe.cpp")
  target_link_libraries(qx_console_probe PRIVATE qxsystem)
  target_link_options(qx_console_probe PRIVATE -municode)

  # The core's own tests that mean something on Windows: the database layer through the site's kind of
  # client library, the digest, the working copy's files, whole conversions. The POSIX-only ones (child
  # processes, signals, the private server) stay with the Linux build.
  set(QX_CORE_TEST_SOURCES
    "${PROJECT_SOURCE_DIR}/tests/EndToEnd_test.cpp"
    "${PROJECT_SOURCE_DIR}/tests/plan/PlanFixture.cpp"
    "${PROJECT_SOURCE_DIR}/tests/shell/RunFolder.cpp"
    "${PROJECT_SOURCE_DIR}/tests/shell/WorkingCopy_test.cpp"
    "${PROJECT_SOURCE_DIR}/tests/shell/EngineProfileRun_test.cpp"
    "${PROJECT_SOURCE_DIR}/tests/windows/WindowsRun_test.cpp")
  file(GLOB QX_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/support/*.cpp")
  file(GLOB QX_CORE_TEST_GLOBBED CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/db/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/schema_helpers/*.cpp")
  list(APPEND QX_CORE_TEST_GLOBBED ${QX_TEST_SUPPORT_SOURCES})
  add_executable(qx_core_tests ${QX_CORE_TEST_SOURCES} ${QX_CORE_TEST_GLOBBED})
  target_include_directories(qx_core_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(qx_core_tests PRIVATE qxcore qxsample qxschema gtest gtest_main)

  # The window in the tests' own process (its metrics, keys, run and version record), and a driver that
  # runs the window program as an operator does (tests/windows/window_test.sh).
  set(QX_WINDOW_TEST_RESOURCES "${CMAKE_BINARY_DIR}/generated/Window_test.rc")
  configure_file("${PROJECT_SOURCE_DIR}/tests/windows/Window_test.rc.in" "${QX_WINDOW_TEST_RESOURCES}" @ONLY)
  set_source_files_properties("${QX_WINDOW_TEST_RESOURCES}" PROPERTIES OBJECT_DEPENDS "${QX_MANIFEST}")
  add_executable(qx_window_tests "${PROJECT_SOURCE_DIR}/tests/windows/Window_test.cpp"
    "${PROJECT_SOURCE_DIR}/tests/shell/RunFolder.cpp" ${QX_TEST_SUPPORT_SOURCES} "${QX_WINDOW_TEST_RESOURCES}")
  target_include_directories(qx_window_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(qx_window_tests PRIVATE qxwinwindow qxschema gtest)
  add_executable(qx_window_driver "${PROJECT_SOURCE_DIR}/tests/windows/WindowDriver.cpp")
  target_include_directories(qx_window_driver PRIVATE "${QX_STAGING_INCLUDE_DIR}")
  target_link_options(qx_window_driver PRIVATE -municode)

  set_target_properties(qx_client_probe qx_platform_tests qx_console_probe qx_core_tests qx_window_tests qx_window_driver PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${QX_WINDOWS_TESTS_DIR}")
endif()
