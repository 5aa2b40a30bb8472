# Run by the test of a build without the fault seam: cfgdump, told by
# HALB_FAULT to end at its first file operation, must convert the sample
# installation as if the variable were not set. A program that carries the
# seam ends with exit code 86 and writes nothing.
#   cmake -DCFGDUMP=<program> -DSAMPLE=<folder> -DSCRATCH=<folder> -P fault_seam_absent.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(GLOB sample_files ${SAMPLE}/*)
file(COPY ${sample_files} DESTINATION ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -E env HALB_FAULT=1:exit ${CFGDUMP}
                WORKING_DIRECTORY ${SCRATCH} INPUT_FILE /dev/null
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE code)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "cfgdump with HALB_FAULT=1:exit ended with ${code}, not 0")
endif()
file(STRINGS ${SCRATCH}/CALLERS.LST callers REGEX "^BEGIN-CALLER")
if(NOT callers)
  message(FATAL_ERROR "cfgdump with HALB_FAULT=1:exit wrote no caller into CALLERS.LST")
endif()
file(REMOVE_RECURSE ${SCRATCH})
