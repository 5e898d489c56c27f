# Runs the synthesiser on one faulty description (cmake -P): it must fail,
# say EXPECTED on its error output and leave no sound file behind.
#   -DSYNTH=... -DIN=... -DOUT=... -DEXPECTED=...
file(REMOVE ${OUT})
execute_process(COMMAND ${SYNTH} ${IN} ${OUT} RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
  message(FATAL_ERROR "synth accepted ${IN}")
endif()
string(FIND "${error}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "synth failed on ${IN} without saying \"${EXPECTED}\"; it said: ${error}")
endif()
if(EXISTS ${OUT} OR EXISTS ${OUT}.part)
  message(FATAL_ERROR "synth left a file behind for ${IN}")
endif()
