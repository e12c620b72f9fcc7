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
  if(NOT P_OUTPUT_DIR)
    set_property(GLOBAL APPEND PROPERTY TARVOS_APP_PLUGINS ${P_NAME})
  endif()
endfunction()

# tarvos_program_target()
# Called once every target is defined: the target "program" builds only
# what the application folder holds (the program, its contract library,
# every plug-in, the translations and the ffmpeg link), without the tests
# and benchmarks that "all" builds beside it. scripts/run builds this.
function(tarvos_program_target)
  get_property(plugins GLOBAL PROPERTY TARVOS_APP_PLUGINS)
  add_custom_target(program)
  add_dependencies(program Tarvos2 TarvosContract TarvosTranslations ${plugins})
  if(TARGET ffmpeg_link)
    add_dependencies(program ffmpeg_link)
  endif()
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
#
# The leak checker does not follow the thread-local blocks of libraries
# opened later (intercept_tls_get_addr=0): this compiler's run-time guesses
# such a block's bounds from a header the C library no longer writes, and when
# a block happens to start 16 bytes into a page (one small block in 64: the
# Mesa driver, JACK and the plug-ins all have some) it keeps a bogus range
# that the checker then reads at the exit, and the process dies with "Tracer
# caught signal 11" in place of a leak report. The program's own threads'
# fixed thread-local storage and stacks are still scanned.
set(TARVOS_SANITIZER_ENV
  "ASAN_OPTIONS=string_prepend:halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:quarantine_size_mb=32:intercept_tls_get_addr=0:"
  "UBSAN_OPTIONS=string_prepend:halt_on_error=1:abort_on_error=1:print_stacktrace=1:report_error_type=1:"
  "LSAN_OPTIONS=string_prepend:suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0:")

# The long tests start first, so that the short ones fill the processors
# around them at the end rather than a long one running alone: the longest
# tests' times in seconds under the sanitizers, from tests/test-costs.txt
# (refresh it from a measured run of the whole suite when tests grow). The
# time counted is how long a test holds its place, waits included: a test
# that mostly waits on real timers is long for the order too. No test keeps
# two processors busy for most of its run (the most, a program start with
# its panel, uses one and a half), so none claims more than one (PROCESSORS):
# on two cores that would leave the other one idle beside it.
#
# Places are not processors: about half of what the tests' places add up to
# is spent waiting, and a test marked "waits" in that file used a tenth of a
# processor or less while it ran (a server's timers, a peer's time-outs, a
# device searched for once a second). So every other test also takes one of
# the "cpus" that scripts/test declares to CTest (one more than there are
# processors, tests/cpus.json), and CTest's places are twice that: the tests
# that use processors run as many at a time as before, and the ones that
# wait run beside them instead of in their places. A CTest run without the
# declaration (ctest by hand) counts places only, as before.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/test-costs.txt _cost_lines REGEX "^[A-Za-z0-9_]+ +[0-9.]+( +waits)?$")
foreach(_line ${_cost_lines})
  string(REGEX MATCH "^([A-Za-z0-9_]+) +([0-9.]+)( +waits)?$" _ "${_line}")
  set(TARVOS_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  if(CMAKE_MATCH_3)
    set(TARVOS_WAITS_${CMAKE_MATCH_1} ON)
  endif()
endforeach()
function(_tarvos_test_cost name)
  if(DEFINED TARVOS_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${TARVOS_COST_${name}})
  endif()
  if(NOT TARVOS_WAITS_${name})
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "cpus:1")
  endif()
endfunction()

# tarvos_paced_tests(<test>...)
# The tests that stream at the radio's pace run the stream and the receive
# chain on real-time threads; two of them side by side on a two-core machine
# take the processors from each other's real-time threads, so they take
# turns (RESOURCE_LOCK paced_stream). In the optimised tree, whose full-rate
# rows need the processors, each counts as four of CTest's places, so on a
# machine of up to three processors it runs alone. In the sanitized tree
# busy with the chain at 312500 Hz, their real-time threads had left a
# neighbour on two processors next to no time (tst_kalyx2_engine_assembly's
# own real-time resampler waited out its 120 s beside one, so that test takes
# turns with them too), and beside two neighbours the chain itself fell
# behind the radio; there each counts as two places and takes two of the
# "cpus": one test that uses a processor runs beside it, and the ones that
# wait. Measured on two cores, such a test used under 0.7 of a processor:
# run alone at the end of the suite, the six of them had left the machine
# two thirds idle for four minutes. They start first, one after the other
# (their chain is the suite's longest), so that the others fill the
# processors around them.
function(tarvos_paced_tests)
  set(places 4)
  if(TARVOS_SANITIZE)
    set(places 2)
  endif()
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK paced_stream PROCESSORS ${places}
                       RESOURCE_GROUPS "cpus:2" COST 1000)
endfunction()

# tarvos_add_test(NAME <name> SOURCES ... [LIBS ...] [GUI] [OPENGL] [DEVICE_PLUGIN]
#                 [OPTIMISED] [TIMEOUT s] [XVFB_SCREEN WxH])
# One QtTest executable under CTest. GUI tests run on the offscreen platform,
# OpenGL tests under xvfb-run. Every test gets its own HOME and XDG folders,
# so no test ever touches a real configuration. DEVICE_PLUGIN: the built
# device plug-in lies in "device/" beside the test, as in the program's
# application folder, for a device host that loads it from there.
# OPTIMISED: the test's own sources compile as the code under test does, for
# a test that does heavy signal work of its own (reference filters) and ran
# three times as long unoptimised.
# XVFB_SCREEN: the virtual screen's size for an OpenGL test (xvfb-run's own
# otherwise).
function(tarvos_add_test)
  cmake_parse_arguments(T "GUI;OPENGL;DEVICE_PLUGIN;OPTIMISED" "NAME;TIMEOUT;XVFB_SCREEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test Qt5::Core ${T_LIBS})
  if(T_OPTIMISED)
    set_target_properties(${T_NAME} PROPERTIES TARVOS_TEST_OPTIMISED ON)
  else()
    target_compile_options(${T_NAME} PRIVATE ${TARVOS_TEST_OBJECT_OPTIONS})
  endif()
  if(T_DEVICE_PLUGIN)
    add_dependencies(${T_NAME} Kalyx2)
    add_custom_command(TARGET ${T_NAME} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${T_NAME}>/device
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Kalyx2>
              $<TARGET_FILE_DIR:${T_NAME}>/device/$<TARGET_FILE_NAME:Kalyx2>)
  endif()
  if(T_OPENGL AND TARVOS_SANITIZE)
    # The Mesa driver stays loaded to the end, so a leak report names it.
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/KeepGlDriver.cpp)
    target_link_libraries(${T_NAME} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${T_NAME})
  file(MAKE_DIRECTORY ${home})
  set(cmd $<TARGET_FILE:${T_NAME}>)
  if(T_OPENGL AND T_XVFB_SCREEN)
    set(cmd xvfb-run -a -s "-screen 0 ${T_XVFB_SCREEN}x24" $<TARGET_FILE:${T_NAME}>)
  elseif(T_OPENGL)
    set(cmd xvfb-run -a $<TARGET_FILE:${T_NAME}>)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${cmd})
  set_property(GLOBAL APPEND PROPERTY TARVOS_TESTS ${T_NAME})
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
  _tarvos_test_cost(${T_NAME})
endfunction()

# tarvos_add_user_test(NAME <name> SCRIPT <file> [ARGS ...] [TIMEOUT s])
# A shell script that uses the real program as a user would (on a virtual
# display, with tests/support/as_user.sh), with its own HOME and XDG folders.
function(tarvos_add_user_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT;TIMEOUT" "ARGS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND bash ${T_SCRIPT} ${T_ARGS})
  set(home ${CMAKE_BINARY_DIR}/test-home/${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;XDG_DATA_HOME=${home}/data;ALSA_CONFIG_PATH=${CMAKE_SOURCE_DIR}/tests/asoundrc")
  if(TARVOS_SANITIZE)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT_MODIFICATION "${TARVOS_SANITIZER_ENV}")
  endif()
  _tarvos_test_cost(${T_NAME})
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
# where there are eight processors or more, for a share of that in proportion
# below and on the seeds alone where the share is under a second (see
# tests/fuzz/run-target.sh; TARVOS_FUZZ_SECONDS sets the time by hand), on a
# working copy of the seed corpus in CORPUS, so the seeds in the source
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
  set_property(GLOBAL APPEND PROPERTY TARVOS_FUZZ_TARGETS ${F_NAME})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-run)
  set(args -print_final_stats=1 -artifact_prefix=${work}/)
  if(F_DICT)
    list(APPEND args -dict=${F_DICT})
  endif()
  # Fresh working corpus each run: new inputs go there, the seeds stay
  # read-only. The time fits the machine (tests/fuzz/run-target.sh).
  add_test(NAME ${F_NAME}
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fuzz/run-target.sh ${work} ${F_SECONDS} ${F_CORPUS}
                   $<TARGET_FILE:${F_NAME}> ${args})
  set(home ${CMAKE_BINARY_DIR}/test-home/${F_NAME})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${F_NAME} PROPERTIES
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "${TARVOS_SANITIZER_ENV}"
    TIMEOUT 300 LABELS fuzz)
  _tarvos_test_cost(${F_NAME})
endfunction()

# The Qt modules whose compile definitions reach a target: those it links
# and those its libraries pass on (a library's link-only dependencies give
# nothing). Sets <out> to the modules' short names (Core, Gui, ...), and
# "Pthread" where a library's -pthread reaches it.
function(_tarvos_qt_modules target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  set(modules "")
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt5::(.+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    # A library found by pkg-config may bring -pthread in its options.
    get_target_property(item_options ${item} INTERFACE_COMPILE_OPTIONS)
    if(item_options MATCHES "(^|;)-pthread(;|$)")
      list(APPEND modules Pthread)
    endif()
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# _tarvos_qt_kind(<target> <kind var> <libs var>): the target's kind of
# precompiled Qt, by which of Gui, Widgets and Network reach it and whether
# it compiles with -pthread ("Core", "CoreGuiWidgetsPthread", ...), and the
# targets (and that option) an owner of that kind is built with.
function(_tarvos_qt_kind target kind_var libs_var)
  _tarvos_qt_modules(${target} modules)
  set(kind Core)
  set(libs Qt5::Core)
  foreach(m Gui Widgets Network)
    if(m IN_LIST modules)
      string(APPEND kind ${m})
      list(APPEND libs Qt5::${m})
    endif()
  endforeach()
  # -pthread is part of what a precompiled header must be made with.
  if(Pthread IN_LIST modules)
    string(APPEND kind Pthread)
    list(APPEND libs -pthread)
  endif()
  set(${kind_var} ${kind} PARENT_SCOPE)
  set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()

# The owner of one kind of precompiled header: a target that builds only the
# header, for others to reuse.
function(_tarvos_pch_owner owner type header libs)
  if(TARGET ${owner})
    return()
  endif()
  if(type STREQUAL "EXECUTABLE")
    add_executable(${owner} ${CMAKE_SOURCE_DIR}/tests/support/PchMain.cpp)
    set_target_properties(${owner} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  else()
    add_library(${owner} STATIC ${CMAKE_SOURCE_DIR}/tests/support/PchMain.cpp)
    set_target_properties(${owner} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  endif()
  set(options ${libs})
  list(FILTER libs EXCLUDE REGEX "^-")
  list(FILTER options INCLUDE REGEX "^-")
  target_link_libraries(${owner} PRIVATE ${libs})
  target_compile_options(${owner} PRIVATE ${options})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_precompile_headers(${owner} PRIVATE ${header})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without the time stamp in it, ccache can keep what uses it.
    target_compile_options(${owner} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# tarvos_test_headers()
# Called once every test is defined: each test compiles against a
# precompiled QtTest and Qt for its kind (which of Gui, Widgets and Network
# reach it), made once a kind by a small owner program and reused by all of
# that kind. Parsing the Qt headers was most of a test's compile time.
function(tarvos_test_headers)
  get_property(tests GLOBAL PROPERTY TARVOS_TESTS)
  foreach(t ${tests})
    _tarvos_qt_kind(${t} kind libs)
    # The header is made with the options of the tests that use it.
    get_target_property(optimised ${t} TARVOS_TEST_OPTIMISED)
    if(optimised)
      set(owner TarvosTestPch${kind}Optimised)
      _tarvos_pch_owner(${owner} EXECUTABLE ${CMAKE_SOURCE_DIR}/tests/support/TestPch.h "Qt5::Test;${libs}")
    else()
      set(owner TarvosTestPch${kind})
      if(NOT TARGET ${owner})
        _tarvos_pch_owner(${owner} EXECUTABLE ${CMAKE_SOURCE_DIR}/tests/support/TestPch.h "Qt5::Test;${libs}")
        target_compile_options(${owner} PRIVATE ${TARVOS_TEST_OBJECT_OPTIONS})
      endif()
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()

# _tarvos_targets(<dir> <out> [<skip regex>]): the targets defined in dir
# and below it, leaving out the folders whose path matches the regex.
function(_tarvos_targets dir out)
  set(found "")
  if(NOT ARGV2 OR NOT dir MATCHES "${ARGV2}")
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _tarvos_targets(${sub} more ${ARGV2})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A product target of many sources compiles them in batches, one unity
# source a batch: the project's and Qt's headers are parsed and their
# templates instantiated once a batch instead of once a file.
option(TARVOS_UNITY "Compile the product's larger targets as unity batches" ON)
set(TARVOS_UNITY_BATCH 8 CACHE STRING "Sources in one unity batch")

# The C++ sources of a target, as absolute paths.
function(_tarvos_cxx_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(found "")
  foreach(f ${sources})
    if(f MATCHES "\\.(cpp|cxx|cc)$" AND NOT f MATCHES "^\\$<")
      get_filename_component(f ${f} ABSOLUTE BASE_DIR ${dir})
      list(APPEND found ${f})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# tarvos_unity_batches(<product targets>)
# A source that more than one target compiles (a plug-in carries its own
# copy of a shared helper, a test compiles one beside the library) stays a
# file of its own: in a batch its copy in a static library would come with
# the batch's other code and clash with the other copy at the link. So does
# one that keeps to plain headers.
function(tarvos_unity_batches)
  if(NOT TARVOS_UNITY)
    return()
  endif()
  _tarvos_targets(${CMAKE_SOURCE_DIR} everything)
  set(seen "")
  set(shared "")
  foreach(t ${everything})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      _tarvos_cxx_sources(${t} files)
      list(REMOVE_DUPLICATES files)
      foreach(f ${files})
        if(f IN_LIST seen)
          list(APPEND shared ${f})
        else()
          list(APPEND seen ${f})
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(t ${ARGN})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    _tarvos_cxx_sources(${t} files)
    list(LENGTH files count)
    if(count GREATER 3)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARVOS_UNITY_BATCH})
      foreach(f ${files})
        # A source kept from the precompiled Qt must read Qt's headers
        # itself (a plug-in root defines QT_STATICPLUGIN before them), which
        # in a batch the sources before it would already have done.
        get_source_file_property(own ${f} TARGET_DIRECTORY ${t} SKIP_PRECOMPILE_HEADERS)
        if(f IN_LIST shared OR own)
          set_source_files_properties(${f} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# _tarvos_sanitized_optimisation(<target> <own options> <out>)
# In the sanitized tree the product's code outside the signal paths (its
# windows, panels, settings, links and the plug-ins' control code, in the
# folders TARVOS_PRODUCT_UNOPTIMISED_DIRS names) compiles unoptimised:
# under the sanitizers -O1 took three to five times as long to compile,
# and what the tests spend there is mostly in Qt. The receive and transmit
# chains, the streams and the vector code keep -O1 (or their own options);
# so do the targets TARVOS_PRODUCT_OPTIMISED_TARGETS lists, which the tests
# drive hard, frame by frame. Their moc output, which is only the glue of
# signals and properties, compiles unoptimised and without the fuzzers'
# coverage counters either way. <out> is ON for a target made unoptimised.
function(_tarvos_sanitized_optimisation t own_options out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT TARVOS_SANITIZE)
    return()
  endif()
  get_target_property(dir ${t} SOURCE_DIR)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  set(listed OFF)
  foreach(d ${TARVOS_PRODUCT_UNOPTIMISED_DIRS})
    if(rel STREQUAL d OR rel MATCHES "^${d}/")
      set(listed ON)
    endif()
  endforeach()
  if(listed AND NOT own_options AND NOT t IN_LIST TARVOS_PRODUCT_OPTIMISED_TARGETS)
    target_compile_options(${t} PRIVATE ${TARVOS_PRODUCT_UNOPTIMISED_OPTIONS})
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  get_target_property(automoc ${t} AUTOMOC)
  if(automoc)
    get_target_property(bin ${t} BINARY_DIR)
    set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
      PROPERTIES COMPILE_OPTIONS "-O0;-fno-sanitize=fuzzer-no-link" SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# tarvos_product_headers()
# Called once every target is defined: the product's static libraries and
# programs (every folder but tests/ and bench/) compile against a
# precompiled Qt of their kind, one for each kind. A shared library or a
# plug-in hides its symbols and so cannot share those; one with several
# sources gets its own.
function(tarvos_product_headers)
  _tarvos_targets(${CMAKE_SOURCE_DIR} targets "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
  tarvos_unity_batches(${targets})
  get_property(project_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  set(header "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/ProductPch.h>")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(sources ${t} SOURCES)
    # A target compiled with options of its own (the vector code's -O3 and
    # SIMD pragmas) keeps to plain headers: a precompiled one must be made
    # with the same options as what uses it. Every target starts with the
    # project's own options; only what it adds to those counts.
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options)
      list(REMOVE_ITEM options ${project_options})
    endif()
    if(TARVOS_SANITIZE AND t IN_LIST TARVOS_PRODUCT_UNCOUNTED_TARGETS)
      # Options of its own, so it keeps to plain headers (see above).
      target_compile_options(${t} PRIVATE -fno-sanitize=fuzzer-no-link)
      list(APPEND options -fno-sanitize=fuzzer-no-link)
    endif()
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      _tarvos_sanitized_optimisation(${t} "${options}" unoptimised)
    else()
      set(unoptimised OFF)
    endif()
    # Code that does not build against Qt gets no Qt: its users need not
    # link Qt for a version tag the headers would leave in every object.
    _tarvos_qt_modules(${t} modules)
    if(options OR NOT "Core" IN_LIST modules OR NOT sources MATCHES "\\.(cpp|cxx|cc)(;|$)")
      continue()
    endif()
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
      if(NOT visibility)
        _tarvos_qt_kind(${t} kind libs)
        if(unoptimised)
          # The header is made with the options of what uses it.
          set(owner TarvosPch${kind}Unoptimised)
          if(NOT TARGET ${owner})
            _tarvos_pch_owner(${owner} STATIC_LIBRARY ${CMAKE_SOURCE_DIR}/cmake/ProductPch.h "${libs}")
            target_compile_options(${owner} PRIVATE ${TARVOS_PRODUCT_UNOPTIMISED_OPTIONS})
          endif()
        else()
          set(owner TarvosPch${kind})
          _tarvos_pch_owner(${owner} STATIC_LIBRARY ${CMAKE_SOURCE_DIR}/cmake/ProductPch.h "${libs}")
        endif()
        target_precompile_headers(${t} REUSE_FROM ${owner})
        continue()
      endif()
    endif()
    # A header of its own pays only where several sources share it.
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources count)
    if(count GREATER 3 AND type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_precompile_headers(${t} PRIVATE ${header})
    endif()
  endforeach()
  tarvos_test_support_headers()
  # The fuzz targets compile as the product's code at its own options do
  # (they keep the coverage counters that guide them): they share its
  # precompiled Qt rather than each parsing Qt's headers again.
  get_property(fuzz_targets GLOBAL PROPERTY TARVOS_FUZZ_TARGETS)
  foreach(t ${fuzz_targets})
    _tarvos_qt_modules(${t} modules)
    if(NOT "Core" IN_LIST modules)
      continue()
    endif()
    _tarvos_qt_kind(${t} kind libs)
    set(owner TarvosPch${kind})
    _tarvos_pch_owner(${owner} STATIC_LIBRARY ${CMAKE_SOURCE_DIR}/cmake/ProductPch.h "${libs}")
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()

# tarvos_test_support_headers()
# The tests' own libraries, simulators, helper programs and fixture
# plug-ins (what tests/ builds beside the test programs and fuzz targets)
# compile with the product's options, and so against the product's
# precompiled QtCore (and QtNetwork where it reaches them). Never Qt's Gui
# or Widgets: those headers turn qApp into a cast to QGuiApplication or
# QApplication, wrong in a fixture loaded by a test that runs a
# QCoreApplication. A fixture plug-in that hides its symbols gets one made
# with the same visibility, shared by all such fixtures.
function(tarvos_test_support_headers)
  _tarvos_targets(${CMAKE_SOURCE_DIR}/tests targets)
  get_property(tests GLOBAL PROPERTY TARVOS_TESTS)
  get_property(fuzz_targets GLOBAL PROPERTY TARVOS_FUZZ_TARGETS)
  get_property(project_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  foreach(t ${targets})
    if(t IN_LIST tests OR t IN_LIST fuzz_targets OR t MATCHES "^TarvosTestPch")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options)
      list(REMOVE_ITEM options ${project_options})
    endif()
    _tarvos_qt_modules(${t} modules)
    if(options OR NOT "Core" IN_LIST modules OR NOT sources MATCHES "\\.(cpp|cxx|cc)(;|$)")
      continue()
    endif()
    set(kind Core)
    set(libs Qt5::Core)
    if("Network" IN_LIST modules)
      string(APPEND kind Network)
      list(APPEND libs Qt5::Network)
    endif()
    if("Pthread" IN_LIST modules)
      string(APPEND kind Pthread)
      list(APPEND libs -pthread)
    endif()
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${t} VISIBILITY_INLINES_HIDDEN)
    if(visibility STREQUAL "hidden" AND inlines)
      set(owner TarvosPch${kind}Hidden)
      if(NOT TARGET ${owner})
        _tarvos_pch_owner(${owner} STATIC_LIBRARY ${CMAKE_SOURCE_DIR}/cmake/ProductPch.h "${libs}")
        set_target_properties(${owner} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
      endif()
    elseif(visibility)
      continue()
    else()
      set(owner TarvosPch${kind})
      _tarvos_pch_owner(${owner} STATIC_LIBRARY ${CMAKE_SOURCE_DIR}/cmake/ProductPch.h "${libs}")
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()
