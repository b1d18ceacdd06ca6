# DOSBox driven with real keystrokes (run-dosbox-keys.sh): one test per cases
# file, each with its own work folder and X display, so they run side by side.
#
#   dosbox_keys_test(NAME CASES FILE [FLOPPY IMAGE] [CPU TYPE] [WAIT SECONDS]
#                    PROGRAMS EXE...)
#
# registers dosbox.NAME; the PROGRAMS go to the root of C:, IMAGE is A:.
set(DOSBOX_HARNESS ${CMAKE_CURRENT_LIST_DIR}/run-dosbox-keys.sh)
set(DOSBOX_TEST_PROGRAMS ${CMAKE_BINARY_DIR}/dos/dostest)

function(dosbox_keys_test NAME)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CASES;FLOPPY;CPU;WAIT" "PROGRAMS")
  set(options --cpu auto --timeout 60)
  if(ARG_CPU)
    set(options --cpu ${ARG_CPU} --timeout 60)
  endif()
  if(ARG_FLOPPY)
    list(APPEND options --floppy ${ARG_FLOPPY})
  endif()
  if(ARG_WAIT)
    list(APPEND options --wait ${ARG_WAIT})
  endif()
  add_test(NAME dosbox.${NAME}
    COMMAND bash ${DOSBOX_HARNESS} --cases ${ARG_CASES} --work ${CMAKE_CURRENT_BINARY_DIR}/${NAME}
      --screen ${DOSBOX_TEST_PROGRAMS}/SCREEN.EXE ${options} ${ARG_PROGRAMS})
  set_tests_properties(dosbox.${NAME} PROPERTIES LABELS dosbox TIMEOUT 90)
endfunction()
