# Program logic, compiled for both builds. Paths relative to the source root.
set(HWLIB_SOURCES
  hwlib/cfgreg.cpp
  hwlib/ident.cpp
  hwlib/out.cpp
  hwlib/conio.cpp
  hwlib/probe.cpp
)
set(LUMIKET_SOURCES
  cpuidtoggle/lumiket.cpp
)
set(KORVANE_SOURCES
  optimizer/run.cpp
  optimizer/recipe.cpp
  optimizer/framebuf.cpp
  optimizer/config.cpp
)
