# Read by cpack before it builds a package. Without `file` CPackDeb cannot
# run, and without dpkg-shlibdeps (dpkg-dev) it would build a package that
# declares none of the libraries the programs need: both stop it here,
# naming what to install. Programs built with the fault seam, whose file
# calls a variable of the environment can make fail, are never packaged.
if(CPACK_HALB_FAULT_SEAM)
  message(FATAL_ERROR "This build folder's programs carry the fault seam of the tests: "
                      "package a build configured with -DHALB_TESTS=OFF (or -DHALB_FAULT_SEAM=OFF)")
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)  # a program is one that may be executed
  set(missing "")
  find_program(HALB_FILE_PROGRAM file)
  if(NOT HALB_FILE_PROGRAM)
    string(APPEND missing " file")
  endif()
  find_program(HALB_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
  if(NOT HALB_SHLIBDEPS_PROGRAM)
    string(APPEND missing " dpkg-dev")
  endif()
  if(missing)
    message(FATAL_ERROR "The Debian package needs the packages${missing}: "
                        "scripts/bootstrap package installs them")
  endif()
  cmake_policy(POP)
endif()
