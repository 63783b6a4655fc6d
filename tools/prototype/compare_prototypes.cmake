# Makes the prototype twice more, each in a folder of its own, and compares both with the build's: a
# prototype that took its folder, its private folder or anything left from a run would differ.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a ${WORK}/b)
foreach(run a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_STATE_HOME=${WORK}/state-${run}
                          ${TOOL} ${MESSAGES} ${LISTS} ${CONFIG} ${WORK}/${run}/NOVY.vx6
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the prototype tool failed: ${result}")
  endif()
endforeach()
foreach(run a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT} ${WORK}/${run}/NOVY.vx6 RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the prototype of run ${run} differs from the build's")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
