# `cpack -G DEB` in the build directory: the installed tree as two Debian
# packages, the runtime (vision-suite: host library, modules with their
# shader files, modhost and its manual page) and the development part
# (vision-suite-dev: the libtalvix.so link, headers, CMake package,
# pkg-config file). Their dependencies come from the binaries themselves.
set(vision_deb_runtime vision-suite)
set(vision_deb_dev vision-suite-dev)
set(vision_deb_dir ${CMAKE_CURRENT_LIST_DIR}/debian)

# Every Debian package carries its copyright file and changelog in its own
# doc folder; the changelog gzipped without a time stamp.
set(vision_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${vision_changelog}
                   COMMAND gzip -9nc ${vision_deb_dir}/changelog > ${vision_changelog}
                   DEPENDS ${vision_deb_dir}/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${vision_changelog})
foreach(component runtime development)
  set(package ${vision_deb_runtime})
  if(component STREQUAL development)
    set(package ${vision_deb_dev})
  endif()
  install(FILES ${vision_deb_dir}/copyright ${vision_changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${vision_deb_runtime})
set(CPACK_PACKAGE_CONTACT "Vision suite maintainers <vision-suite@lists.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision: the package's changelog entry is 0.1.0-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${vision_deb_runtime})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The least versions of libc6, libstdc++6, libglew2.2 and the rest that the
# binaries need, as dpkg-shlibdeps reads them from their symbols; and a shlibs
# file, so that a package built against libtalvix.so.1 depends on this one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${vision_deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
# CPack formats the descriptions: the first line is the synopsis, an empty
# line parts paragraphs.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "machine-vision modules with a host library and a command-line host
Plug-in machine-vision modules (thresholds, filters, measurements, pattern
and geometric matching, text, number plate and barcode reading, motion
detection, and GPU filters among them) that a host program loads at run
time and drives through one plain C interface.

This package holds the host library libtalvix, the 21 modules with the
shader files of their GPU methods, and modhost, a command-line host that
lists the modules' catalogues and runs any method on image files.")
# What the binaries do not name: the headless GL context of the GPU methods
# runs on Mesa's EGL driver and software rasteriser, loaded at run time.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
# ldconfig runs once at the end of the dpkg run that installs or removes the
# library (the "ldconfig" trigger), instead of from maintainer scripts.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${vision_deb_dir}/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${vision_deb_dev})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the machine-vision modules' host library
Plug-in machine-vision modules that a host program loads at run time and
drives through one plain C interface.

This package holds what a host program is built with: the C declarations of
the module interface, the headers of the host library libtalvix and the
link to it, a CMake package (find_package(vision_suite CONFIG), target
vision_suite::talvix) and a pkg-config file (vision_suite).")
include(CPack)
