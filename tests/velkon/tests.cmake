# These tests open the host's OpenGL context; the radius pick is also tested
# on its own, from the module's core.
list(APPEND area_properties LABELS gpu)
target_link_libraries(${target} PRIVATE velkon_core modhost_core)
