# Install rules, the CMake package and pkg-config file for host programs, and
# the Debian package of the same tree. Included after every target exists.
include(CMakePackageConfigHelpers)

# Installed binaries find the host library by their own place, not the build's.
file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH module_to_lib /${VISION_INSTALL_MODULE_DIR} /${CMAKE_INSTALL_LIBDIR})
string(REGEX REPLACE "/$" "" module_to_lib "${module_to_lib}")

if(TARGET modhost)
  set_target_properties(modhost PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  install(TARGETS modhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

get_property(modules GLOBAL PROPERTY VISION_MODULES)
set_target_properties(${modules} PROPERTIES INSTALL_RPATH "$ORIGIN/${module_to_lib}")
install(TARGETS ${modules} LIBRARY DESTINATION ${VISION_INSTALL_MODULE_DIR})
get_property(shaders GLOBAL PROPERTY VISION_SHADER_FILES)
if(shaders)
  install(FILES ${shaders} DESTINATION ${VISION_INSTALL_MODULE_DIR})
endif()

install(TARGETS kavrin selvane ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS talvix host_api EXPORT ${PROJECT_NAME}Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${VISION_INSTALL_INCLUDE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${VISION_INSTALL_INCLUDE_DIR} FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/talvix/include/ DESTINATION ${VISION_INSTALL_INCLUDE_DIR})

# find_package(vision_suite CONFIG): vision_suite::talvix (the host library
# with every header) and vision_suite::host_api (the C headers alone).
install(EXPORT ${PROJECT_NAME}Targets NAMESPACE ${PROJECT_NAME}:: DESTINATION ${VISION_INSTALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/${PROJECT_NAME}Config.cmake
                              INSTALL_DESTINATION ${VISION_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${PROJECT_NAME}ConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${PROJECT_NAME}Config.cmake ${PROJECT_BINARY_DIR}/${PROJECT_NAME}ConfigVersion.cmake
        DESTINATION ${VISION_INSTALL_CMAKE_DIR})

# The pkg-config file finds its prefix from its own place (the prefix is
# chosen at install time).
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vision_suite.pc.in ${PROJECT_BINARY_DIR}/${PROJECT_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${PROJECT_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# `cpack` in the build directory: one Debian package of the installed tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vision-suite)
set(CPACK_PACKAGE_CONTACT "Vision suite maintainers <maintainers@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Machine-vision modules with a stand-in host library and a command-line host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The headless context runs on Mesa's EGL with its software rasteriser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libgomp1, libcairo2, libjpeg62-turbo, libglew2.2, libopengl0, libegl1, libegl-mesa0, libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(CPack)
