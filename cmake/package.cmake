# The package as users get it: dist/ holds the six package files (the DOS
# sub-build puts the programs there, the manuals are copied from docs/), and
# floppy.img is a 1.44 MB FAT12 floppy image of them.

# In the order INSTALL copies them.
set(PACKAGE_FILES KORVANE.EXE KORVANE.TXT PALVERN.EXE PALVERN.TXT LUMIKET.EXE INSTALL.EXE)
set(PACKAGE_MANUALS KORVANE.TXT PALVERN.TXT)
set(FLOPPY_IMAGE ${CMAKE_BINARY_DIR}/floppy.img)

set(manual_copies)
foreach(manual ${PACKAGE_MANUALS})
  add_custom_command(
    OUTPUT ${DIST_DIR}/${manual}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/${manual} ${DIST_DIR}/${manual}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/${manual}
    COMMENT "Copying ${manual} into dist"
    VERBATIM)
  list(APPEND manual_copies ${DIST_DIR}/${manual})
endforeach()
add_custom_target(manuals ALL DEPENDS ${manual_copies})

add_custom_target(package ALL)
add_dependencies(package dos manuals)

# The image is made from what dist/ holds; a program not built yet is named
# and left off, so the build goes on without it.
find_program(MKFS_FAT mkfs.fat PATHS /usr/sbin /sbin)
find_program(MCOPY mcopy)
if(MKFS_FAT AND MCOPY)
  set(floppy_all ALL)
else()
  message(WARNING "mkfs.fat (dosfstools) or mcopy (mtools) not found: no floppy image; "
                  "tools/install-deps installs them")
  set(floppy_all)
endif()
add_custom_target(floppy ${floppy_all}
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/make-floppy ${FLOPPY_IMAGE} ${DIST_DIR} ${PACKAGE_FILES}
  BYPRODUCTS ${FLOPPY_IMAGE}
  COMMENT "Writing floppy.img from dist"
  VERBATIM)
add_dependencies(floppy package)
