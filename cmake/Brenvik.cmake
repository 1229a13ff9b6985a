# Helpers shared by the subsystem CMakeLists files.

# brenvik_vyr_program(TARGET): a VYR program, which runs only on a machine; it lands in
# vyr-programs/ of the build tree, apart from the host tools in bin/.
function(brenvik_vyr_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${BRENVIK_PROGRAM_FOLDER})
endfunction()

# brenvik_test_helper(NAME SOURCES ... LIBS ...): a program that tests start; it lands in
# tests/helpers/ of the build tree.
function(brenvik_test_helper name)
  cmake_parse_arguments(H "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${H_SOURCES})
  if(H_LIBS)
    target_link_libraries(${name} PRIVATE ${H_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${BRENVIK_HELPER_FOLDER})
endfunction()

# brenvik_test(NAME SOURCES ... LIBS ...) builds one GoogleTest program and registers its cases.
# BRENVIK_BUILD (environment) tells tests where the build tree with the programs is;
# BRENVIK_SOURCE_DIR (a definition) where the source tree is.
function(brenvik_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The source tree is compiled in (BRENVIK_SOURCE_DIR); the build tree comes from the
  # environment so that a test can be pointed at another build.
  target_compile_definitions(${name} PRIVATE BRENVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRENVIK_BUILD=${CMAKE_BINARY_DIR}")
endfunction()

# brenvik_library(NAME SOURCES ... LIBS ...): one static library per folder.
function(brenvik_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# brenvik_fuzz(NAME SOURCES ... LIBS ... [SEEDS dir]): a fuzz target with the usual
# LLVMFuzzerTestOneInput entry. With BRENVIK_LIBFUZZER (clang) it links libFuzzer; otherwise a
# replay driver runs it over the seed files, and that run is a test.
option(BRENVIK_LIBFUZZER "Build fuzz targets with libFuzzer (clang only)" OFF)
function(brenvik_fuzz name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(BRENVIK_LIBFUZZER)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(F_SEEDS AND NOT BRENVIK_LIBFUZZER)
    add_test(NAME fuzz.${name} COMMAND ${name} ${F_SEEDS})
  endif()
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt, directly (folders that
# only hold folders need none).
macro(brenvik_add_all_subdirs)
  file(GLOB_RECURSE _lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_f ${_lists})
    get_filename_component(_d ${_f} DIRECTORY)
    add_subdirectory(${_d})
  endforeach()
endmacro()
