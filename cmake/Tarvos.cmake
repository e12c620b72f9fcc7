# Shared build functions: a plug-in, a test or a benchmark is a few lines.

# tarvos_add_plugin(NAME <name> FOLDER <sub-folder of the app folder or "">
#                   SOURCES ... [LIBS ...] [OUTPUT_DIR <dir>])
# Builds a Qt plug-in as lib<name>.so into the application folder (or, for
# test fixtures, into OUTPUT_DIR). Everything but the plug-in entry point is
# hidden, so two plug-ins never clash.
function(tarvos_add_plugin)
  cmake_parse_arguments(P "" "NAME;FOLDER;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${P_NAME} MODULE ${P_SOURCES})
  set(out ${TARVOS_APP_DIR})
  set(rpath "$ORIGIN")
  if(P_FOLDER)
    set(out ${TARVOS_APP_DIR}/${P_FOLDER})
    set(rpath "$ORIGIN/..")
  endif()
  if(P_OUTPUT_DIR)
    set(out ${P_OUTPUT_DIR})
    set(rpath "$<TARGET_FILE_DIR:TarvosContract>")
  endif()
  set_target_properties(${P_NAME} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${out}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${rpath}"
    INSTALL_RPATH "${rpath}")
  target_link_libraries(${P_NAME} PRIVATE TarvosContract ${P_LIBS})
endfunction()

# The sanitizers' run-time options for every test and fuzz target of the
# sanitized tree, so that CTest, scripts/test and a test started by hand with
# ctest behave the same: any report ends the process with its stack trace and
# a failure (UBSan aborts already, -fno-sanitize-recover); leaks count, except
# the system libraries' named in tests/lsan.supp. Options already set in the
# caller's environment follow ours and so win (ASAN_OPTIONS=detect_leaks=0
# for a quick look, say). The quarantine of freed memory is kept at 32 MB
# instead of 256: a use after free is still caught while the block waits
# there, and the program no longer takes half a minute to start as it
# touches fresh pages for every allocation.
set(TARVOS_SANITIZER_ENV
  "ASAN_OPTIONS=string_prepend:halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:quarantine_size_mb=32:"
  "UBSAN_OPTIONS=string_prepend:halt_on_error=1:abort_on_error=1:print_stacktrace=1:report_error_type=1:"
  "LSAN_OPTIONS=string_prepend:suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0:")

# tarvos_add_test(NAME <name> SOURCES ... [LIBS ...] [GUI] [OPENGL] [TIMEOUT s])
# One QtTest executable under CTest. GUI tests run on the offscreen platform,
# OpenGL tests under xvfb-run. Every test gets its own HOME and XDG folders,
# so no test ever touches a real configuration.
function(tarvos_add_test)
  cmake_parse_arguments(T "GUI;OPENGL" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test Qt5::Core ${T_LIBS})
  if(T_OPENGL AND TARVOS_SANITIZE)
    # The Mesa driver stays loaded to the end, so a leak report names it.
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/KeepGlDriver.cpp)
    target_link_libraries(${T_NAME} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${T_NAME})
  file(MAKE_DIRECTORY ${home})
  set(cmd $<TARGET_FILE:${T_NAME}>)
  if(T_OPENGL)
    set(cmd xvfb-run -a $<TARGET_FILE:${T_NAME}>)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${cmd})
  set(env "HOME=${home}" "XDG_CONFIG_HOME=${home}/config"
          "XDG_RUNTIME_DIR=${home}/runtime" "XDG_DATA_HOME=${home}/data"
          "ALSA_CONFIG_PATH=${CMAKE_SOURCE_DIR}/tests/asoundrc")
  if(T_GUI OR T_OPENGL)
    if(T_GUI AND NOT T_OPENGL)
      list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(TARVOS_SANITIZE)
    # Everything runs several times slower under the sanitizers.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  # QtTest's own watchdog (5 minutes a test function) must not fire before
  # CTest's limit.
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=${T_TIMEOUT}000")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(TARVOS_SANITIZE)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT_MODIFICATION "${TARVOS_SANITIZER_ENV}")
  endif()
endfunction()

# tarvos_add_bench(NAME <name> SOURCES ... [LIBS ...])
# A benchmark: built with everything else, never run by CTest.
function(tarvos_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# tarvos_add_fuzz(NAME <name> SOURCES ... [LIBS ...] CORPUS <dir> [DICT <file>]
#                 [SECONDS s])
# A libFuzzer target for one parser of outside input. It is built only in the
# sanitized test tree (TARVOS_SANITIZE); CTest runs it for SECONDS (default 20)
# on a working copy of the seed corpus in CORPUS, so the seeds in the source
# tree never change. A crash, a sanitizer report or a leak fails the test and
# leaves the input as crash-* / leak-* in the test's folder, named in the log
# (the run-time options are the tests' own, TARVOS_SANITIZER_ENV).
function(tarvos_add_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS;DICT;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT TARVOS_SANITIZE)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-run)
  set(args -max_total_time=${F_SECONDS} -print_final_stats=1 -artifact_prefix=${work}/)
  if(F_DICT)
    list(APPEND args -dict=${F_DICT})
  endif()
  # Fresh working corpus each run: new inputs go there, the seeds stay read-only.
  add_test(NAME ${F_NAME}
           COMMAND sh -c "rm -rf \"$1/corpus\" && mkdir -p \"$1/corpus\" && cd \"$1\" && shift && exec \"$@\""
                   fuzz ${work} $<TARGET_FILE:${F_NAME}> ${args} ${work}/corpus ${F_CORPUS})
  set(home ${CMAKE_BINARY_DIR}/test-home/${F_NAME})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${F_NAME} PROPERTIES
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "${TARVOS_SANITIZER_ENV}"
    TIMEOUT 300 LABELS fuzz)
endfunction()
