# Building VST 2 plug-ins.
#
# sorv_vst2_plugin(<name> SOURCES ... [DEPS ...] [OUTPUT_NAME <file name without .so>] [OUTPUT_DIRECTORY <dir>])
#   A plug-in library <OUTPUT_NAME or name>.so (no "lib" prefix) in OUTPUT_DIRECTORY (default
#   ${CMAKE_BINARY_DIR}/vst, where the shipped plug-ins gather; test plug-ins go elsewhere), linked with the
#   effect base classes (sorv_vst2) and DEPS. One source must name the entry with SORV_VST2_PLUGIN_ENTRY
#   (platform/vst2/plugin_entry.h). The library exports VSTPluginMain and main and nothing else: it is built
#   with hidden visibility and a version script, and the symbols of the static libraries it links stay
#   inside it, so two of our plug-ins in one host never bind each other's code or data.
#   Example:  sorv_vst2_plugin(delay SOURCES delay_entry.cpp ... DEPS sorv_framework OUTPUT_NAME Dravelin)
#
# sorv_vst2_hide_symbols(<target> ...)
#   Builds static libraries that go into plug-ins with hidden visibility as well (the version script hides
#   them anyway; this also keeps template statics out of the shared unique-symbol table).

function(sorv_vst2_hide_symbols)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
  endforeach()
endfunction()

function(sorv_vst2_plugin name)
  cmake_parse_arguments(A "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;DEPS" ${ARGN})
  set(version_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst2_plugin.map)
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE sorv_options sorv_vst2 ${A_DEPS})
  set(output ${name})
  if(A_OUTPUT_NAME)
    set(output ${A_OUTPUT_NAME})
  endif()
  set(directory ${CMAKE_BINARY_DIR}/vst)
  if(A_OUTPUT_DIRECTORY)
    set(directory ${A_OUTPUT_DIRECTORY})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output}
    LIBRARY_OUTPUT_DIRECTORY ${directory}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${version_script})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${version_script}"
    "LINKER:--exclude-libs,ALL"
    "LINKER:-Bsymbolic")
endfunction()

# sorv_vst2_without_sanitizers(<target> ...)
#   Drops the sanitizer flags from targets that build plain copies of plug-ins, for peers (such as VST
#   scanners) that cannot run with the sanitizer runtime.
function(sorv_vst2_without_sanitizers)
  foreach(target IN LISTS ARGN)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${target} ${property})
      if(options)
        list(FILTER options EXCLUDE REGEX "sanitize")
        set_property(TARGET ${target} PROPERTY ${property} "${options}")
      endif()
    endforeach()
  endforeach()
endfunction()
