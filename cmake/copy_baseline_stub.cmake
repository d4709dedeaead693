# Puts the baseline stub beside kavel-pack, which packs it by default, or
# removes the copy when the baseline stub is gone, so that kavel-pack never
# embeds an old one unnoticed.
#   cmake -DFROM=.../kavel-baseline -DTO=.../kavel-baseline -P copy_baseline_stub.cmake
if(EXISTS ${FROM})
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FROM} ${TO} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot copy ${FROM} to ${TO}")
  endif()
else()
  file(REMOVE ${TO})
endif()
