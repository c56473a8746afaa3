# zint draws the symbols the readers are tested on; the bar/space
# classification, the Data Matrix codeword stages and the location's
# primitives are also tested on their own, from the module's core, and the
# Data Matrix reader object runs in the test process for its work counts.
target_link_libraries(${target} PRIVATE zint dunsel_core)
