# Runs one of the content tools on faulty input (cmake -P): it must fail, say
# EXPECTED on its error output and leave no output file behind.
#   -DTOOL=... "-DARGS=a;b;..." -DOUT=... -DEXPECTED=...
file(REMOVE ${OUT})
execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
  message(FATAL_ERROR "${TOOL} accepted ${ARGS}")
endif()
string(FIND "${error}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TOOL} failed on ${ARGS} without saying \"${EXPECTED}\"; it said: ${error}")
endif()
if(EXISTS ${OUT} OR EXISTS ${OUT}.part)
  message(FATAL_ERROR "${TOOL} left a file behind for ${ARGS}")
endif()
