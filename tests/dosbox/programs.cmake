# DOS test programs (included by platform/dos in the DOS sub-build).
dos_executable(FAULTS dostest::Main ${CMAKE_CURRENT_LIST_DIR}/faults.cpp DESTINATION ${CMAKE_BINARY_DIR}/dostest)
# It calls these from inline assembly, to know the return address.
target_link_options(faults_elf PRIVATE -Wl,-u,_ZN2rt8RunErrorEh,-u,_ZN2rt8StdWriteEPKct)
dos_executable(PROBES probes::Main ${CMAKE_CURRENT_LIST_DIR}/probes.cpp DESTINATION ${CMAKE_BINARY_DIR}/dostest)
dos_executable(SCREEN screendump::Main ${CMAKE_CURRENT_LIST_DIR}/screen.cpp DESTINATION ${CMAKE_BINARY_DIR}/dostest)
dos_executable(PARITY parity::Main ${CMAKE_CURRENT_LIST_DIR}/parity.cpp ${CMAKE_CURRENT_LIST_DIR}/parity_dos.cpp
  DESTINATION ${CMAKE_BINARY_DIR}/dostest)
dos_executable(FILES filestest::Main ${CMAKE_CURRENT_LIST_DIR}/files.cpp DESTINATION ${CMAKE_BINARY_DIR}/dostest)
dos_executable(KEYS keytest::Main ${CMAKE_CURRENT_LIST_DIR}/keys.cpp DESTINATION ${CMAKE_BINARY_DIR}/dostest)
