# Resources compiled into a plug-in library.
#
# sorv_vst2_resource(<target> TYPE <type> NAME <name> FILE <file> [DEPENDS <targets or files>...])
#   Compiles the bytes of FILE into <target> as the resource of that type and name; the plug-in finds it
#   with sys::get_resource (plugins/framework/sys.h), which matches type and name without case. FILE may be
#   made during the build (list what makes it in DEPENDS).


function(sorv_vst2_resource target)
  cmake_parse_arguments(A "" "TYPE;NAME;FILE" "DEPENDS" ${ARGN})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_resource.cmake)
  string(MAKE_C_IDENTIFIER "${A_TYPE}_${A_NAME}" id)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/${id}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${A_FILE} -DOUTPUT=${out} -DTYPE=${A_TYPE} -DNAME=${A_NAME} -DID=${id}
            -P ${script}
    DEPENDS ${A_FILE} ${A_DEPENDS} ${script}
    COMMENT "Resource ${A_TYPE} ${A_NAME} of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
