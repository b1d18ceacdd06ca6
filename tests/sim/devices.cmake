# The simulated PC's devices (timer, CMOS, video BIOS, screen, keyboard,
# interrupt load), each tested on its own without a machine around it.
add_gtest(devices_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/devices_test.cpp LIBS simpc_sim sim_test_main)

# The probes and the console of hwlib on the machine, and simpc's key script
# and screen snapshots.
add_gtest(machine_devices_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes_test.cpp ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  LIBS hwlib simpc_sim sim_test_main)

add_gtest(screens_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
  LIBS simpc_test_support sim_test_main nlohmann_json::nlohmann_json)
