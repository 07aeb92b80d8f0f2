# Shared build rules of the suite: one static library per folder, built from
# every source file in that folder (a program's main.cpp excepted).

set(LIMNORO_WARNINGS -Wall -Wextra)
# Warnings as errors keep a warning-free build so: on in the scripts' builds
# (scripts/setup.sh), off for a project that adds the suite as a subfolder.
option(LIMNORO_WERROR "Treat compiler warnings as errors" OFF)
if(LIMNORO_WERROR)
  list(APPEND LIMNORO_WARNINGS -Werror)
endif()
set_property(GLOBAL PROPERTY LIMNORO_LIBRARIES "")

# Sanitizers for the whole build: "address,undefined" or "thread" (or any
# list -fsanitize takes). Undefined behaviour ends the process at its first
# report, so a test that meets it fails. Tests find the runtime options and
# the suppression files of tests/sanitizers through LIMNORO_TEST_ENV.
set(LIMNORO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
set(LIMNORO_TEST_ENV "")
# Sources every program and test executable of a sanitizer build adds.
set(LIMNORO_SANITIZER_SOURCES "")

# Fuzzing (clang only): every object gets libFuzzer's coverage hooks, the
# fuzz targets in tests/fuzz become libFuzzer programs, and address and
# undefined-behaviour checks are on unless another sanitizer was chosen.
option(LIMNORO_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)
if(LIMNORO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LIMNORO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(NOT LIMNORO_SANITIZE)
    set(LIMNORO_SANITIZE address,undefined)
  endif()
endif()
if(LIMNORO_SANITIZE)
  if(LIMNORO_SANITIZE MATCHES "thread" AND LIMNORO_SANITIZE MATCHES "address")
    message(FATAL_ERROR "LIMNORO_SANITIZE: thread and address exclude each other")
  endif()
  add_compile_options(-fsanitize=${LIMNORO_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${LIMNORO_SANITIZE})
  if(LIMNORO_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  set(san_dir ${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers)
  get_filename_component(san_dir ${san_dir} ABSOLUTE)
  # Process starts as forks ThreadSanitizer can follow (see the file).
  if(LIMNORO_SANITIZE MATCHES "thread")
    set(LIMNORO_SANITIZER_SOURCES ${san_dir}/tsan_process_start.cpp)
  endif()
  # die_after_fork=0: some tests fork the test program and run our code in
  # the child (a write cut by a kill, a full disk); that code may start the
  # file-sync thread, and ThreadSanitizer would end a child of a threaded
  # parent at its first thread start. Such a child runs unchecked.
  list(APPEND LIMNORO_TEST_ENV
       "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1"
       "LSAN_OPTIONS=suppressions=${san_dir}/lsan.supp:print_suppressions=0"
       "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${san_dir}/ubsan.supp"
       "TSAN_OPTIONS=suppressions=${san_dir}/tsan.supp:second_deadlock_stack=1:print_suppressions=0:die_after_fork=0")
  # The same options for whatever runs the test programs outside CTest's
  # test environment (test discovery, scripts/test): source this file.
  set(env_sh "")
  foreach(e ${LIMNORO_TEST_ENV})
    string(REGEX REPLACE "^([A-Z_]+)=(.*)$" "export \\1='\\2'\n" line "${e}")
    string(APPEND env_sh "${line}")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/sanitizer-env.sh "${env_sh}")
endif()

# With Ninja, moc's run is keyed to the headers it saw last time, so a header
# added to a folder (found by the glob) would not reach moc until a fresh
# configure. When a target's file list changes, its moc stamp is dropped so
# the next build runs moc again.
function(limnoro_rerun_moc_on_new_files target files)
  string(SHA1 hash "${files}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
  set(old "")
  if(EXISTS ${stamp})
    file(READ ${stamp} old)
  endif()
  if(NOT old STREQUAL hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${stamp} ${hash})
  endif()
endfunction()

# limnoro_folder_library(<target> [DEPS <targets...>])
function(limnoro_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${LIMNORO_ROOT} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_options(${name} PRIVATE ${LIMNORO_WARNINGS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    limnoro_rerun_moc_on_new_files(${name} "${srcs}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${LIMNORO_ROOT} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY LIMNORO_LIBRARIES ${name})
endfunction()

# limnoro_program(<executable> SOURCES <files...> DEPS <targets...>): a program
# in build/bin, carrying the suite's version stamp; the suite's own programs
# (LimnoroNG.*) are installed into bin/, the simulators are not.
function(limnoro_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_BINARY_DIR}/generated/KVProgramVersionStamp.cpp
                 ${LIMNORO_SANITIZER_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE ${LIMNORO_WARNINGS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${LIMNORO_BIN_DIR})
  if(name MATCHES "^LimnoroNG\\.")
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# limnoro_folder_tests(<folder> [LIBS <targets...>]): one GoogleTest executable
# per tested folder, every test case its own CTest test labelled with the folder.
function(limnoro_folder_tests folder)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  set(exe tests_${folder})
  add_executable(${exe} ${srcs} ${LIMNORO_SANITIZER_SOURCES})
  target_link_libraries(${exe} PRIVATE limnoro_testmain ${A_LIBS})
  target_compile_options(${exe} PRIVATE ${LIMNORO_WARNINGS})
  set_target_properties(${exe} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  limnoro_rerun_moc_on_new_files(${exe} "${srcs}")
  set(env QT_QPA_PLATFORM=offscreen LIMNORO_SOURCE_DIR=${LIMNORO_ROOT} LIMNORO_BIN_DIR=${LIMNORO_BIN_DIR} ${LIMNORO_TEST_ENV})
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${folder} ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60)
endfunction()
