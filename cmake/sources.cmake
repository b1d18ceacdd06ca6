# Program logic, compiled for both builds. Paths relative to the source root.
set(HWLIB_SOURCES
  hwlib/cfgreg.cpp
  hwlib/ident.cpp
  hwlib/out.cpp
)
set(LUMIKET_SOURCES
  cpuidtoggle/lumiket.cpp
)
