# DOS test programs (included by platform/dos in the DOS sub-build).
dos_executable(FAULTS dostest::Main ${CMAKE_CURRENT_LIST_DIR}/faults.cpp DESTINATION ${CMAKE_BINARY_DIR}/dostest)
