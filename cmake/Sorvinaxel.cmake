# Shared build settings for the project's own targets.

add_library(sorv_options INTERFACE)
target_include_directories(sorv_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(sorv_options INTERFACE -Wall -Wextra -Werror -Wno-error=deprecated-declarations)
target_compile_features(sorv_options INTERFACE cxx_std_20)
# g++ 12 reports overflows inside the standard library's own memmove at -O3 that cannot happen (its range
# analysis of vector growth); they stay warnings there so that optimised builds are not stopped by them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(sorv_options INTERFACE
    -Wno-error=stringop-overflow -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overread)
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

# Environment every test sees: the shared corpus (when present) and a private settings folder.
set(SORV_TEST_ENV "")
if(DEFINED ENV{SORVINAXEL_CORPUS})
  list(APPEND SORV_TEST_ENV "SORVINAXEL_CORPUS=$ENV{SORVINAXEL_CORPUS}")
endif()
list(APPEND SORV_TEST_ENV "QT_QPA_PLATFORM=offscreen")
# Nothing a test runs may write the settings or files of the user who runs it.
list(APPEND SORV_TEST_ENV "SORVINAXEL_REGISTRY_DIR=${PROJECT_BINARY_DIR}/test-home/settings"
  "SORVINAXEL_USER_DIR=${PROJECT_BINARY_DIR}/test-home/user")

# sorv_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# A static library of our own code, with the project's warnings.
function(sorv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC sorv_options ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
endfunction()

# sorv_test(<name> SOURCES ... [LIBS ...] [PROPERTIES ...])
# A GoogleTest executable whose cases CTest lists one by one; PROPERTIES are added to each case's.
function(sorv_test name)
  if(NOT SORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE sorv_options ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "${SORV_TEST_ENV}" TIMEOUT 900 ${A_PROPERTIES})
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
      set(seeds "")
      if(A_SEEDS)
        set(seeds ${A_SEEDS})
      endif()
      add_test(NAME ${name}.replay COMMAND ${name} ${seeds})
      set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${SORV_TEST_ENV}" TIMEOUT 900)
    endif()
  endif()
endfunction()
