# Where an install puts things, relative to its prefix. The modules and their
# shader files share one directory under the library directory; the host
# library finds it from its own place, so the tree installs to any prefix.
# Libraries go to the multiarch folder where the toolchain has one (Debian's
# lib/x86_64-linux-gnu), as the Debian package of the same tree needs them;
# an install to any other prefix uses the same layout. A LIBDIR given on the
# first configure stays; a plain "lib" that GNUInstallDirs chose in a build
# directory configured before this rule is replaced once.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT VISION_LIBDIR_CHOSEN)
  if(NOT DEFINED CMAKE_INSTALL_LIBDIR
     OR (CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND DEFINED _GNUInstallDirs_LAST_CMAKE_INSTALL_PREFIX))
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)" FORCE)
  endif()
  set(VISION_LIBDIR_CHOSEN ON CACHE INTERNAL "CMAKE_INSTALL_LIBDIR has been chosen")
endif()
include(GNUInstallDirs)
set(VISION_INSTALL_MODULE_SUBDIR ${PROJECT_NAME}/modules)
set(VISION_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/${VISION_INSTALL_MODULE_SUBDIR})
set(VISION_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})
set(VISION_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})
