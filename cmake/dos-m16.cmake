# Real-mode DOS executables with the host g++ (-m16) and GNU ld.
# Code is plain i386 (no cmov, no SSE), freestanding C++20 without any runtime
# library; platform/dos supplies the start-up code and the few helpers GCC calls.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

find_program(DOS_OBJCOPY objcopy REQUIRED)

set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -mno-mmx -mno-sse -mno-sse2 -ffreestanding -fno-pic -fno-pie \
-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables \
-fno-threadsafe-statics -fno-stack-protector -fcf-protection=none \
-mpreferred-stack-boundary=2 -mregparm=3 -fomit-frame-pointer \
-ffunction-sections -fdata-sections -fno-math-errno")
# The optimisation flags are platform/dos's (DOS_SIZE_FLAGS).

# No crt files, no libgcc, no libstdc++: everything is in platform/dos.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -nostartfiles -static -no-pie -Wl,--gc-sections -Wl,--build-id=none")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "")
