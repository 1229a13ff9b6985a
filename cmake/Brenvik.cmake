# Helpers shared by the subsystem CMakeLists files.

# brenvik_vyr_program(TARGET): a VYR program, which runs only on a machine; it lands in
# vyr-programs/ of the build tree, apart from the host tools in bin/.
function(brenvik_vyr_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${BRENVIK_PROGRAM_FOLDER})
endfunction()

# brenvik_quick_start(TARGET): a program started many times in a row (the unpack utility, once
# for every directory an install writes) is linked statically where the host can, which saves
# most of a dynamic start: about a millisecond a run.
function(brenvik_quick_start target)
  if(BRENVIK_CAN_LINK_STATIC)
    target_link_options(${target} PRIVATE -static)
  endif()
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

# brenvik_test(NAME SOURCES ... LIBS ... [PROPERTIES KEY VALUE ...]) builds one GoogleTest program
# and registers its cases, with the test properties given (LABELS, RESOURCE_LOCK, ...).
# BRENVIK_BUILD (environment) tells tests where the build tree with the programs is;
# BRENVIK_SOURCE_DIR (a definition) where the source tree is.
function(brenvik_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The source tree is compiled in (BRENVIK_SOURCE_DIR); the build tree comes from the
  # environment so that a test can be pointed at another build.
  target_compile_definitions(${name} PRIVATE BRENVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # XDG_STATE_HOME: what the programs a test starts keep for the user (the installer's log
  # of a run without a drive) lands in the build tree, never in the home directory.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRENVIK_BUILD=${CMAKE_BINARY_DIR}"
               ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${CMAKE_BINARY_DIR}/Testing/state"
               ${T_PROPERTIES})
endfunction()

# brenvik_library(NAME SOURCES ... LIBS ...): one static library per folder.
function(brenvik_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# brenvik_fuzz(NAME SOURCES ... LIBS ... [SEEDS dir]): a fuzz target with the usual
# LLVMFuzzerTestOneInput entry. With BRENVIK_LIBFUZZER (clang) it links libFuzzer against the
# instrumented libraries, belongs to the target `fuzzers`, and is a test labelled "fuzz" that
# runs it for BRENVIK_FUZZ_SECONDS over the seeds, keeping what it finds in fuzz/corpus/NAME of
# the build tree (a crash fails the test and leaves its input in fuzz/crashes/NAME). Otherwise
# a replay driver runs it over the seed files, and that run is a test.
function(brenvik_fuzz name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(BRENVIK_LIBFUZZER)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET fuzzers)
      add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(F_SEEDS AND BRENVIK_LIBFUZZER)
    set(corpus ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
    set(crashes ${CMAKE_BINARY_DIR}/fuzz/crashes/${name})
    file(MAKE_DIRECTORY ${corpus} ${crashes})
    add_test(NAME fuzzrun.${name}
      COMMAND ${name} -max_total_time=${BRENVIK_FUZZ_SECONDS} -print_final_stats=1 -timeout=10
              -rss_limit_mb=2048 -artifact_prefix=${crashes}/ ${corpus} ${F_SEEDS})
    math(EXPR limit "${BRENVIK_FUZZ_SECONDS} * 3 + 60")
    set_tests_properties(fuzzrun.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
  elseif(F_SEEDS)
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
