# Install rules, the CMake package and pkg-config file for host programs, and
# the Debian package of the same tree. Included after every target exists.
include(CMakePackageConfigHelpers)

# Installed binaries find the host library by their own place, not the build's.
file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH module_to_lib /${VISION_INSTALL_MODULE_DIR} /${CMAKE_INSTALL_LIBDIR})
string(REGEX REPLACE "/$" "" module_to_lib "${module_to_lib}")

if(TARGET modhost)
  set_target_properties(modhost PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  install(TARGETS modhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  # Its manual page, made from its --help text by the build. Instrumented
  # builds, never installed, leave it out rather than run modhost under a
  # sanitizer at build time.
  set(modhost_man ${PROJECT_BINARY_DIR}/man/modhost.1.gz)
  add_custom_command(OUTPUT ${modhost_man}
                     COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/man-from-help.sh $<TARGET_FILE:modhost> ${PROJECT_VERSION} ${modhost_man}
                     DEPENDS modhost ${CMAKE_CURRENT_LIST_DIR}/man-from-help.sh
                     COMMENT "Writing modhost's manual page from its help text")
  if(VISION_SANITIZE OR VISION_TSAN OR VISION_FUZZ)
    add_custom_target(modhost_man DEPENDS ${modhost_man})
  else()
    add_custom_target(modhost_man ALL DEPENDS ${modhost_man})
  endif()
  install(FILES ${modhost_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime OPTIONAL)
endif()

get_property(modules GLOBAL PROPERTY VISION_MODULES)
set_target_properties(${modules} PROPERTIES INSTALL_RPATH "$ORIGIN/${module_to_lib}")
install(TARGETS ${modules} LIBRARY DESTINATION ${VISION_INSTALL_MODULE_DIR} COMPONENT runtime)
get_property(shaders GLOBAL PROPERTY VISION_SHADER_FILES)
if(shaders)
  install(FILES ${shaders} DESTINATION ${VISION_INSTALL_MODULE_DIR} COMPONENT runtime)
endif()

# The runtime part: libtalvix.so.1 and the file it names; the development
# part: the libtalvix.so link a host links with, and what follows.
install(TARGETS kavrin selvane ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS talvix host_api EXPORT ${PROJECT_NAME}Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        INCLUDES DESTINATION ${VISION_INSTALL_INCLUDE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${VISION_INSTALL_INCLUDE_DIR} COMPONENT development
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/talvix/include/ DESTINATION ${VISION_INSTALL_INCLUDE_DIR}
        COMPONENT development)

# find_package(vision_suite CONFIG): vision_suite::talvix (the host library
# with every header) and vision_suite::host_api (the C headers alone).
install(EXPORT ${PROJECT_NAME}Targets NAMESPACE ${PROJECT_NAME}:: DESTINATION ${VISION_INSTALL_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/${PROJECT_NAME}Config.cmake
                              INSTALL_DESTINATION ${VISION_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${PROJECT_NAME}ConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${PROJECT_NAME}Config.cmake ${PROJECT_BINARY_DIR}/${PROJECT_NAME}ConfigVersion.cmake
        DESTINATION ${VISION_INSTALL_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from its own place (the prefix is
# chosen at install time).
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vision_suite.pc.in ${PROJECT_BINARY_DIR}/${PROJECT_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${PROJECT_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/DebianPackage.cmake)
