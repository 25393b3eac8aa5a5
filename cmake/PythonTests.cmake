# Tests that are Python scripts. They are registered whether or not this machine has
# Python 3: without it each one skips, saying why, so that ctest lists what did not run.
# Every such test skips with exit status 77, as the others that can skip do.
find_package(Python3 COMPONENTS Interpreter)

# TumblixAddPythonTest(NAME SCRIPT ARGUMENTS...)
function(TumblixAddPythonTest name script)
  if(Python3_FOUND)
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${script} ${ARGN})
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'skipped: no Python 3 interpreter was found when the build was configured'; exit 77")
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
