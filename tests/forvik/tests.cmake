# The geometry, search and feature routines are also tested directly on
# generated lists, and the pattern elements through the border tracer, from
# the module's core.
target_link_libraries(${target} PRIVATE forvik_core border)
