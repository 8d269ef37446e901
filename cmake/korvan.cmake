# Helpers shared by every folder's CMakeLists.

# Tests and benchmarks may run on either backend of the kit; the program links GTK alone.
set(korvan_test_backends uikit_backends)

# Adds every child folder of the current source folder that holds a CMakeLists.txt,
# so a new area only needs its own folder.
function(korvan_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# korvan_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [TIMEOUT s])
# A GoogleTest program registered with ctest as one test per program.
function(korvan_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KORVAN_FUZZ)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${korvan_test_backends} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# korvan_add_fuzzer(NAME name SOURCES a.cpp ... LIBS lib ...)
# Built only with KORVAN_FUZZ; scripts/fuzz.sh runs every target it finds in build-fuzz/fuzzers.
function(korvan_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT KORVAN_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
endfunction()

# korvan_add_bench(NAME name SOURCES a.cpp ... LIBS lib ...)
function(korvan_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} ${korvan_test_backends} benchmark::benchmark Threads::Threads)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# korvan_add_look_test(NAME name SOURCES a.cpp ... LIBS lib ... SHOTS folder)
# A GoogleTest program run on a virtual display of its own, leaving its screenshots in
# <build>/artifacts/<folder>; skipped where Xvfb is missing.
function(korvan_add_look_test)
  cmake_parse_arguments(L "" "NAME;SHOTS" "SOURCES;LIBS" ${ARGN})
  if(KORVAN_FUZZ)
    return()
  endif()
  find_package(GTest REQUIRED)
  pkg_check_modules(LOOK_TEST_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  add_executable(${L_NAME} ${L_SOURCES})
  target_link_libraries(${L_NAME} PRIVATE ${L_LIBS} ${korvan_test_backends} PkgConfig::LOOK_TEST_GTK3 GTest::gtest GTest::gtest_main
                        Threads::Threads)
  add_test(NAME ${L_NAME}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/resources/with_virtual_display.sh $<TARGET_FILE:${L_NAME}>
            ${CMAKE_BINARY_DIR}/artifacts/${L_SHOTS})
  set_tests_properties(${L_NAME} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS gui)
endfunction()
