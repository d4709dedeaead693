# The gate of the baseline build: copies STUB to OUTPUT only when the stub
# asks for no C library symbol newer than CEILING and needs no library but
# the C library's own. Otherwise it fails, naming what is too new, and
# removes an earlier OUTPUT so that no unchecked stub is left to ship.
#   cmake -DSTUB=... -DOUTPUT=... -DCEILING=2.17 -DOBJDUMP=... -P check_stub.cmake
# It also writes OUTPUT.symbols: the versions and libraries the stub needs.

# The C library's own libraries and the loader; nothing else may be needed.
set(allowed_libraries "^(libc|libpthread|libdl|librt|libm)\\.so\\.[0-9]+$|^ld-linux-x86-64\\.so\\.2$")

function(run_objdump option result)
  execute_process(COMMAND ${OBJDUMP} ${option} ${STUB} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} ${option} ${STUB} failed")
  endif()
  set(${result} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE ${OUTPUT} ${OUTPUT}.symbols)
run_objdump(-T dynamic_symbols)
run_objdump(-p headers)

# Each dynamic symbol line names its version in parentheses or after a
# space: "... *UND*  0000000000000000 (GLIBC_2.30) pthread_cond_clockwait".
set(too_new "")
set(versions "")
string(REPLACE "\n" ";" lines "${dynamic_symbols}")
foreach(line IN LISTS lines)
  if(line MATCHES "GLIBC_([0-9]+(\\.[0-9]+)*)")
    list(APPEND versions "GLIBC_${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_1 VERSION_GREATER CEILING)
      string(STRIP "${line}" line)
      list(APPEND too_new "  ${line}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES versions)
list(SORT versions COMPARE NATURAL)

string(REGEX MATCHALL "NEEDED +[^\n]+" needed_lines "${headers}")
set(needed "")
set(refused "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE "NEEDED +" "" library "${line}")
  string(STRIP "${library}" library)
  list(APPEND needed ${library})
  if(NOT library MATCHES "${allowed_libraries}")
    list(APPEND refused "  ${library}")
  endif()
endforeach()

set(report "")
if(too_new)
  string(REPLACE ";" "\n" too_new "${too_new}")
  string(APPEND report "symbols newer than GLIBC_${CEILING}:\n${too_new}\n")
endif()
if(refused)
  string(REPLACE ";" "\n" refused "${refused}")
  string(APPEND report "libraries other than the C library's:\n${refused}\n")
endif()
if(report)
  message(FATAL_ERROR "${STUB} would not run on every system with glibc ${CEILING}:\n${report}")
endif()

string(REPLACE ";" " " versions "${versions}")
string(REPLACE ";" " " needed "${needed}")
file(WRITE ${OUTPUT}.symbols "versions: ${versions}\nlibraries: ${needed}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${STUB} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot copy ${STUB} to ${OUTPUT}")
endif()
