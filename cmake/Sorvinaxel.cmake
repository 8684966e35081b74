# Shared build settings for the project's own targets.

add_library(sorv_options INTERFACE)
target_include_directories(sorv_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(sorv_options INTERFACE -Wall -Wextra -Werror -Wno-error=deprecated-declarations)
target_compile_features(sorv_options INTERFACE cxx_std_20)
# g++ 12 reports overflows inside the standard library's own memmove at -O3 that cannot happen (its range
# analysis of vector growth), and values "maybe used uninitialized" inside moved std::optional<QString>; they
# stay warnings there so that optimised builds are not stopped by them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(sorv_options INTERFACE
    -Wno-error=stringop-overflow -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overread
    -Wno-error=maybe-uninitialized)
endif()

if(SORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# libFuzzer needs coverage in the libraries the fuzz targets link, not only in the targets themselves, and the
# sanitizers there too, so that a bad read inside a reader is found.
if(SORV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Every test program starts with private settings and user folders in the build and Qt's offscreen platform
# (tools/test_support/test_environment.cpp). The corpus folder and the test display reach the tests through
# the environment ctest runs in.
set(SORV_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
if(SORV_BUILD_TESTS)
  add_library(sorv_test_env OBJECT ${PROJECT_SOURCE_DIR}/tools/test_support/test_environment.cpp)
  target_compile_definitions(sorv_test_env PRIVATE SORV_TEST_REGISTRY_DIR="${SORV_TEST_HOME}/settings"
                                                   SORV_TEST_USER_DIR="${SORV_TEST_HOME}/user")
  target_link_libraries(sorv_test_env PRIVATE sorv_options)
endif()

# sorv_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# A static library of our own code, with the project's warnings.
function(sorv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC sorv_options ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# sorv_test(<name> SOURCES ... [LIBS ...] [PROPERTIES ...] [ALONE <gtest filter>])
# A GoogleTest executable whose cases CTest lists one by one; PROPERTIES are added to each case's. The cases
# ALONE names are heavy enough to fail under a fully loaded machine: they run with the timing tests, one at
# a time.
function(sorv_test name)
  if(NOT SORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "ALONE" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE sorv_options sorv_test_env ${A_LIBS} GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  if(A_ALONE)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 120
      TEST_FILTER "-${A_ALONE}"
      PROPERTIES TIMEOUT 900 ${A_PROPERTIES})
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 120
      TEST_FILTER "${A_ALONE}"
      PROPERTIES TIMEOUT 900 LABELS timing)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 900 ${A_PROPERTIES})
  endif()
endfunction()

# sorv_fuzz_target(<name> SOURCES ... [LIBS ...] [SEEDS dir])
# A fuzz entry point LLVMFuzzerTestOneInput. With SORV_FUZZ and clang it is a libFuzzer binary; otherwise it
# is linked with a small driver that replays the seed files and a fixed set of mutated inputs, run as a test.
function(sorv_fuzz_target name)
  cmake_parse_arguments(A "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE sorv_options ${A_LIBS})
  if(SORV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_link_libraries(${name} PRIVATE sorv_fuzz_driver)
    if(SORV_BUILD_TESTS)
      target_link_libraries(${name} PRIVATE sorv_test_env)
      set(seeds "")
      if(A_SEEDS)
        set(seeds ${A_SEEDS})
      endif()
      add_test(NAME ${name}.replay COMMAND ${name} ${seeds})
      set_tests_properties(${name}.replay PROPERTIES TIMEOUT 900)
    endif()
  endif()
endfunction()
