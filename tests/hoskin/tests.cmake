# The decoder, the orientation, the hull and the pattern are also tested
# directly on width arrays and small frames, from the module's core.
target_link_libraries(${target} PRIVATE hoskin_core kavrin zint)
# The region stage and the runs use the host's OpenGL context.
list(APPEND area_properties LABELS gpu)
