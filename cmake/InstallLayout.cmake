# Where an install puts things, relative to its prefix. The modules and their
# shader files share one directory under the library directory; the host
# library finds it from its own place, so the tree installs to any prefix.
include(GNUInstallDirs)
set(VISION_INSTALL_MODULE_SUBDIR ${PROJECT_NAME}/modules)
set(VISION_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/${VISION_INSTALL_MODULE_SUBDIR})
set(VISION_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})
set(VISION_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})
