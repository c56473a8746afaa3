# The end-to-end tests open the host's OpenGL context.
list(APPEND area_properties LABELS gpu)
# The stage tables and their textures are tested directly, from the module's
# core.
target_link_libraries(${target} PRIVATE yorvin_core)

# The module built once more into a directory without its shader files: its
# set-up fails.
set(yorvin_probe_dir ${CMAKE_BINARY_DIR}/gpu-fixtures/yorvin-probe)
add_library(yorvin_probe SHARED ${PROJECT_SOURCE_DIR}/modules/yorvin/exports.cpp)
set_target_properties(yorvin_probe PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${yorvin_probe_dir})
target_link_libraries(yorvin_probe PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,yorvin_core>)
vision_link_complete(yorvin_probe)
add_dependencies(${target} yorvin_probe)
# A run of the Haar module before the transform, in the one context.
add_dependencies(${target} tarnis)
