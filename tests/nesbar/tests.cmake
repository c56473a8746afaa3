# The end-to-end tests run on the host's OpenGL context (skipped without EGL,
# failed under CI). The plan, the sampling and the collection are also tested
# on their own, from the module's core.
list(APPEND area_properties LABELS gpu)
target_link_libraries(${target} PRIVATE nesbar_core modhost_core)
