# The host build under AddressSanitizer and UndefinedBehaviorSanitizer: every
# host target (the simulated PC, the program logic, simpc, the tests) is
# instrumented, and the first fault ends the process. The DOS sub-build is
# not touched. With clang the code is also instrumented for libFuzzer, and
# tests/fuzz builds real fuzz targets instead of corpus replayers.
set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
  -D_GLIBCXX_ASSERTIONS)  # bounds of the standard containers too
add_compile_options(${SANITIZE_FLAGS})
add_link_options(-fsanitize=address,undefined)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
  set(LIBFUZZER ON)
else()
  message(STATUS "SANITIZE without clang: the fuzz targets only replay their corpus")
  set(LIBFUZZER OFF)
endif()

# Every executable made from here on halts at the first error of either
# sanitizer, with a stack, wherever it runs.
add_library(sanitize_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitize-options.cpp)
link_libraries(sanitize_options)
