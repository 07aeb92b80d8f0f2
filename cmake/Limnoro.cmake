# Shared build rules of the suite: one static library per folder, built from
# every source file in that folder (a program's main.cpp excepted).

set(LIMNORO_WARNINGS -Wall -Wextra)
set_property(GLOBAL PROPERTY LIMNORO_LIBRARIES "")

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
# in build/bin, carrying the suite's version stamp.
function(limnoro_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_BINARY_DIR}/generated/KVProgramVersionStamp.cpp)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE ${LIMNORO_WARNINGS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${LIMNORO_BIN_DIR})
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
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE limnoro_testmain ${A_LIBS})
  target_compile_options(${exe} PRIVATE ${LIMNORO_WARNINGS})
  set_target_properties(${exe} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  limnoro_rerun_moc_on_new_files(${exe} "${srcs}")
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LIMNORO_SOURCE_DIR=${LIMNORO_ROOT};LIMNORO_BIN_DIR=${LIMNORO_BIN_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
