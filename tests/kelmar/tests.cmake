# Text fixtures are rendered with Cairo.
target_link_libraries(${target} PRIVATE PkgConfig::CAIRO)
# The Latin reader's segmentation and classifier, the plate reader's parts
# and its method object, and the pattern search's method object (so that the
# sample points' seed can be fixed) are also driven directly, from the
# module's core.
target_link_libraries(${target} PRIVATE kelmar_core)
# The sample pictures are read as the command-line host reads them.
target_link_libraries(${target} PRIVATE modhost_core)
