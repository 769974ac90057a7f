# Helpers shared by every folder.
#
#   kv_library(NAME [TESTING] [DEPS lib...] [SYSTEM_DEPS target...])
#     A static library from every .cpp file of the calling folder (not of its
#     sub-folders). Includes are written from the project root:
#     #include "server/foundation/mem.h". TESTING: a library for tests, benchmarks
#     and tools only (as is every library of a testing folder); the layer check
#     fails a production library whose DEPS name one.
#
#   kv_tests(LIBS lib... [STARTUP] [SOURCES file...])
#     One GoogleTest executable per tests/*_test.cpp of the calling folder,
#     named <folder-library>_<file>, registered with CTest; each also compiles the
#     folder's tests/*_support.cpp and the SOURCES named (another folder's
#     support). STARTUP: the tests run batch jobs or request handlers in their
#     own process, so each test program is a program of the system: its main
#     (server/startup/testing) installs Console's services before the first test. The tests' sources
#     still include only what their own library reaches.
#
#   kv_system_lib(NAME pkg-target)
#     The target KvSystem::NAME, a system library to link: the pkg-config target, shared as
#     the system ships it, so that the system's security updates reach every program. The web
#     programs run once per page: loading and binding the shared libraries (full RELRO,
#     BIND_NOW) costs them 0.2 to 1 ms a run over libraries linked in statically, less than a
#     page's own work.
#
#   kv_suite_tests(test...)
#     The tests (of the calling folder, added by add_test) get the build's mark KV_TEST_RUN,
#     inherited by every process a test starts, and need the suite fixture kv_suite, whose
#     cleanup test finds the processes a test left; the tests of kv_tests and kv_xvfb_test get
#     both by those. Their PATH starts with the tools folder of the build, whose Xvfb ends with
#     the xvfb-run that starts it.
#
#   kv_one_process_test(exe)
#     A CTest test running the whole test program as one process in a shuffled order of a
#     fixed seed (2027): each of its tests leaves the state it found or builds its own.
#
#   kv_xvfb_test(NAME test TARGET exe [TIMEOUT seconds])
#     A CTest test running the executable under xvfb-run on a 1280x1024 screen, its
#     screenshots into test-artifacts of the build; no test where xvfb-run is missing.
#
#   kv_wx_test(NAME test TARGET exe [TIMEOUT seconds] SOURCES file... LIBS lib...)
#     A wx test program of its sources and libraries, KV_SOURCE_DIR and KV_BINARY_DIR
#     defined, run by CTest as kv_xvfb_test runs it.

include(GoogleTest)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)

function(kv_library name)
  cmake_parse_arguments(KV "TESTING" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} ${KV_LIBRARY_KIND} ${srcs})
    set(scope PUBLIC)
  else()
    # A folder whose sources are still to come: headers only.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # Benchmarks and fuzz targets link every library there is.
  set_property(GLOBAL APPEND PROPERTY KV_ALL_LIBRARIES ${name})
  if(KV_DEPS)
    target_link_libraries(${name} ${scope} ${KV_DEPS})
  endif()
endfunction()

function(kv_system_lib name target)
  if(TARGET KvSystem::${name})
    return()
  endif()
  add_library(KvSystem::${name} INTERFACE IMPORTED)
  target_link_libraries(KvSystem::${name} INTERFACE ${target})
endfunction()

function(kv_tests)
  cmake_parse_arguments(KV "STARTUP" "PREFIX" "LIBS;SOURCES" ${ARGN})
  if(NOT KV_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_support.cpp)
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    set(exe ${KV_PREFIX}_${stem})
    add_executable(${exe} ${t} ${helpers} ${KV_SOURCES})
    # A failed suite set-up fails its tests (server/foundation/testing).
    target_link_libraries(${exe} PRIVATE foundation_testing)
    if(KV_STARTUP)
      target_link_libraries(${exe} PRIVATE ${KV_LIBS} startup_test_main GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${exe} PRIVATE ${KV_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    target_compile_definitions(${exe} PRIVATE
      KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        ENVIRONMENT_MODIFICATION "KV_TEST_RUN=set:${PROJECT_BINARY_DIR}"
        FIXTURES_REQUIRED kv_suite)
  endforeach()
endfunction()

function(kv_xvfb_test)
  cmake_parse_arguments(KV "" "NAME;TARGET;TIMEOUT" "" ${ARGN})
  find_program(KV_XVFB_RUN xvfb-run)
  if(NOT KV_XVFB_RUN)
    return()
  endif()
  if(NOT KV_TIMEOUT)
    set(KV_TIMEOUT 120)
  endif()
  add_test(NAME ${KV_NAME}
           COMMAND ${KV_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${KV_TARGET}>)
  set_tests_properties(${KV_NAME} PROPERTIES
    ENVIRONMENT "KV_ARTIFACT_DIR=${PROJECT_BINARY_DIR}/test-artifacts;ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1"
    TIMEOUT ${KV_TIMEOUT})
  kv_suite_tests(${KV_NAME})
endfunction()

function(kv_wx_test)
  cmake_parse_arguments(KV "" "NAME;TARGET;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${KV_TARGET} ${KV_SOURCES})
  target_link_libraries(${KV_TARGET} PRIVATE ${KV_LIBS})
  target_compile_definitions(${KV_TARGET} PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  kv_xvfb_test(NAME ${KV_NAME} TARGET ${KV_TARGET} TIMEOUT ${KV_TIMEOUT})
endfunction()

# xvfb-run starts the X server in the background, and CTest at a test's time limit kills only
# xvfb-run: the Xvfb its tests find first on the PATH ends with xvfb-run (parent-death signal).
find_program(KV_XVFB Xvfb)
find_program(KV_SETPRIV setpriv)
set(KV_TEST_TOOLS ${PROJECT_BINARY_DIR}/test-tools)
if(KV_XVFB AND KV_SETPRIV)
  file(WRITE ${KV_TEST_TOOLS}/Xvfb
       "#!/bin/sh\n# The X server of a test: it ends when the xvfb-run that started it ends.\n"
       "exec ${KV_SETPRIV} --pdeathsig KILL ${KV_XVFB} \"$@\"\n")
  file(CHMOD ${KV_TEST_TOOLS}/Xvfb PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

function(kv_suite_tests)
  set_property(TEST ${ARGN} APPEND PROPERTY
    ENVIRONMENT_MODIFICATION "KV_TEST_RUN=set:${PROJECT_BINARY_DIR}"
                             "PATH=path_list_prepend:${KV_TEST_TOOLS}")
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED kv_suite)
endfunction()

function(kv_one_process_test exe)
  if(NOT TARGET ${exe})
    return()
  endif()
  add_test(NAME ${exe}_as_one_process
           COMMAND ${exe} --gtest_shuffle --gtest_random_seed=2027
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${exe}_as_one_process PROPERTIES
    ENVIRONMENT "KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 900)
  kv_suite_tests(${exe}_as_one_process)
endfunction()
