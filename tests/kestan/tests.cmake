# Most of these tests run on the host's OpenGL context (skipped without EGL,
# failed under CI). The descriptor file and the matching are also tested on
# their own, from the module's core.
list(APPEND area_properties LABELS gpu)
target_link_libraries(${target} PRIVATE kestan_core kavrin selvane modhost_core)
