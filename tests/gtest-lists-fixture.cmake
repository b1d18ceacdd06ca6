# The check of gtest-lists.cmake on a binary whose list CMake's own
# discovery misreads: it must fail there, naming the lost case and the test
# that selects none, and pass where discover_gtests registered the cases.
#   cmake -DSOURCE=<tests dir> -DBUILD=<fixture build dir> -DCTEST=... -DCXX=... -P gtest-lists-fixture.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/gtest-lists-fixture -B ${BUILD}
                        -DCMAKE_CXX_COMPILER=${CXX} -DDISCOVERY=${SOURCE}/gtest-discovery.cmake
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fixture does not build:\n${out}")
endif()

function(check kind out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCTEST=${CTEST} -DBUILD=${BUILD} -DBINARIES=${BUILD}/${kind}.txt
                          -P ${SOURCE}/gtest-lists.cmake
                  OUTPUT_VARIABLE text ERROR_VARIABLE text RESULT_VARIABLE rc)
  set(${out_rc} ${rc} PARENT_SCOPE)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

check(stock rc text)
foreach(expected "Trailing/Folder.HasAName/1 is no ctest test" "Plain/Next.Suite/0 is no ctest test"
                 "the ctest test of --gtest_filter=Trailing/Folder.Suite/0 selects no case")
  if(rc EQUAL 0 OR NOT text MATCHES "stock: ${expected}")
    message(FATAL_ERROR "the check missed \"${expected}\" (${rc}): ${text}")
  endif()
endforeach()
check(ours rc text)
if(NOT rc EQUAL 0 OR NOT text MATCHES "5 cases of 1 GoogleTest binaries")
  message(FATAL_ERROR "the check fails where every case is registered (${rc}): ${text}")
endif()
