# The simulated PC's devices (timer, CMOS, video BIOS, screen, keyboard,
# interrupt load), tested on their own without a machine around them.
set(DEVICES_ROOT ${CMAKE_CURRENT_LIST_DIR}/../..)
if(NOT TARGET simpc_devices)
  add_library(simpc_devices STATIC
    ${DEVICES_ROOT}/platform/sim/pit.cpp
    ${DEVICES_ROOT}/platform/sim/jitter.cpp
    ${DEVICES_ROOT}/platform/sim/cmos.cpp
    ${DEVICES_ROOT}/platform/sim/vbe.cpp
    ${DEVICES_ROOT}/platform/sim/screen.cpp
    ${DEVICES_ROOT}/platform/sim/keyboard.cpp
  )
  target_include_directories(simpc_devices PUBLIC ${DEVICES_ROOT})
  target_compile_options(simpc_devices PRIVATE -Wall -Wextra)
endif()

add_executable(devices_test ${CMAKE_CURRENT_LIST_DIR}/devices_test.cpp)
target_link_libraries(devices_test simpc_devices GTest::gtest_main)
gtest_discover_tests(devices_test)
