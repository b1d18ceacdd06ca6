# Each case of a GoogleTest binary a ctest test of its own, found after the
# binary is built.
#
# Not CMake's gtest_discover_tests: it splits the binary's list into a CMake
# list, and a parameter printed with a trailing backslash (DRIVERS\6X86\)
# escapes the separator after it, so the next line (a case, or a whole
# suite's name) is joined to it and lost. Here the printed parameters are
# cut off before the list is split; names hold no list syntax.
#
#   discover_gtests(TARGET [PROPERTIES prop value...])      (included)
#   cmake -DEXE=... -DOUT=... -DWORKDIR=... [-DPROPERTIES=...] -P gtest-discovery.cmake

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(GTEST_DISCOVERY_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  function(discover_gtests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
      BYPRODUCTS ${tests_file}
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DOUT=${tests_file}
              -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} "-DPROPERTIES=${arg_PROPERTIES}"
              -P ${GTEST_DISCOVERY_SCRIPT}
      VERBATIM)
    file(WRITE ${include_file}
      "if(EXISTS \"${tests_file}\")\n"
      "  include(\"${tests_file}\")\n"
      "else()\n"
      "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    # A change of this file links the binary again, and so finds its tests again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${GTEST_DISCOVERY_SCRIPT})
    # For the check that ctest has every case of every binary.
    set_property(GLOBAL APPEND PROPERTY GTEST_BINARIES $<TARGET_FILE:${target}>)
  endfunction()
  return()
endif()

# A bracket argument for the generated file.
function(quoted out text)
  set(eq "=")
  while(text MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${EXE} --gtest_list_tests WORKING_DIRECTORY ${WORKDIR} TIMEOUT 60
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}${errors}")
endif()
# "  Name/3_case  # GetParam() = \" and "Suite/0.  # TypeParam = ...": the
# comments go before anything reads the lines.
string(REGEX REPLACE "  # [^\n]*" "" listing "${listing}")
if(listing MATCHES "[][;\\\\\"#]")
  message(FATAL_ERROR "${EXE}: a test name with a character the list cannot hold:\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")

set(props "")
foreach(p IN LISTS PROPERTIES)
  quoted(q "${p}")
  string(APPEND props " ${q}")
endforeach()
quoted(exe "${EXE}")
quoted(dir "${WORKDIR}")

set(script "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(REGEX REPLACE "(^|\\.|/)DISABLED_" "\\1" shown "${name}")
    string(APPEND script
      "add_test([==[${shown}]==] ${exe} [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${shown}]==] PROPERTIES WORKING_DIRECTORY ${dir}"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]"
      " FAIL_REGULAR_EXPRESSION [==[ 0 tests from 0 test suites ran]==]${props})\n")
    if(NOT shown STREQUAL name)
      string(APPEND script "set_tests_properties([==[${shown}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  elseif(NOT line STREQUAL "" AND NOT line MATCHES "^Running main\\(\\)")
    message(FATAL_ERROR "${EXE} --gtest_list_tests: a line that is no suite or case: \"${line}\"")
  endif()
endforeach()
file(WRITE ${OUT} "${script}")
