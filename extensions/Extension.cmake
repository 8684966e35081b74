# sorv_extension(<target> SOURCES ... OUTPUT_NAME <file name without .vqx> OUTPUT_DIRECTORY <dir> [DEPS ...])
# An extension library: a shared object named <name>.vqx that exports its entry points only and takes the
# program's three functions from the program that loads it.

function(sorv_extension name)
  cmake_parse_arguments(A "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE sorv_options sorv_extension_interface ${A_DEPS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".vqx"
    OUTPUT_NAME ${A_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vqx.map)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${name} PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vqx.map")
endfunction()

# sorv_extension_program(<target>): the executable exports VQ2GetVariable, VQ2SetVariable and
# VQ2GetVQ2Interface to the extensions it loads, and nothing else.
function(sorv_extension_program name)
  target_link_options(${name} PRIVATE "LINKER:--dynamic-list=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vq2_program.list")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vq2_program.list)
endfunction()
