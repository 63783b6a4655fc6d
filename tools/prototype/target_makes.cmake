# Asks the build (Ninja's own list of the commands a target needs, up to date or not) whether building
# TARGET alone makes each of OUTPUTS, paths relative to the build folder: a target that does not
# depend on a file makes it only when something else happens to be built first. A custom command
# names its output by its full path, a link by the path relative to the build folder after "-o".
execute_process(COMMAND ${NINJA} -C ${BUILD} -t commands ${TARGET} OUTPUT_VARIABLE commands RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja cannot list the commands of ${TARGET}: ${result}")
endif()
set(missing)
foreach(output ${OUTPUTS})
  string(FIND "${commands}" "${BUILD}/${output}" at)
  string(FIND "${commands}" "-o ${output} " linked)
  if(at EQUAL -1 AND linked EQUAL -1)
    list(APPEND missing ${output})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "building ${TARGET} alone does not make ${missing}")
endif()
