# The simulated PC's devices (timer, CMOS, video BIOS, screen, keyboard,
# interrupt load), each tested on its own without a machine around it.
add_executable(devices_test ${CMAKE_CURRENT_LIST_DIR}/devices_test.cpp)
target_link_libraries(devices_test simpc_sim sim_test_main)
target_compile_options(devices_test PRIVATE -Wall -Wextra)
gtest_discover_tests(devices_test NO_PRETTY_VALUES)

# The probes and the console of hwlib on the machine, and simpc's key script
# and screen snapshots.
add_executable(machine_devices_test
  ${CMAKE_CURRENT_LIST_DIR}/probes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
)
target_link_libraries(machine_devices_test hwlib simpc_sim sim_test_main)
target_compile_options(machine_devices_test PRIVATE -Wall -Wextra)
gtest_discover_tests(machine_devices_test NO_PRETTY_VALUES)

add_executable(screens_test ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp)
target_link_libraries(screens_test simpc_test_support sim_test_main nlohmann_json::nlohmann_json)
target_compile_options(screens_test PRIVATE -Wall -Wextra)
gtest_discover_tests(screens_test NO_PRETTY_VALUES)
