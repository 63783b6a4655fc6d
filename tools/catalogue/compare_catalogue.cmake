# Every file the catalogue tool made (BUILT) is kept byte for byte under KEPT: a shipped table or
# symbol is changed through the source, never as bytes.
file(GLOB_RECURSE built RELATIVE ${BUILT} ${BUILT}/*)
if(NOT built)
  message(FATAL_ERROR "the catalogue tool made nothing in ${BUILT}")
endif()
foreach(file ${built})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT}/${file} ${KEPT}/${file} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${KEPT}/${file} is not what the catalogue source gives: run the target kv_update_catalogue")
  endif()
endforeach()
