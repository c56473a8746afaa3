# The corpus: realistic pictures drawn at build time by corpus/generate.py
# with the system's Python (python.cmake found it able to), one table-driven
# test a family, all labelled corpus. The runner reads pictures as the
# command-line host does.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/corpus_runner.cpp ${CMAKE_CURRENT_LIST_DIR}/error_record.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/host_run.cpp)
target_link_libraries(${target} PRIVATE modhost_core)
list(APPEND area_properties LABELS corpus)

add_custom_target(corpus_pictures)
add_dependencies(${target} corpus_pictures)

# One family: its pictures drawn into ${CMAKE_BINARY_DIR}/corpus/<family>
# whenever its folder, the shared drawing code or the drawing packages
# change. Its test is <family>_corpus_test.cpp beside this file.
function(corpus_family family)
  file(GLOB inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/corpus/*.py ${CMAKE_SOURCE_DIR}/corpus/${family}/*)
  list(FILTER inputs EXCLUDE REGEX "/(verdicts|errors)\\.tsv$")
  list(APPEND inputs ${CMAKE_BINARY_DIR}/corpus/packages.txt)
  set(stamp ${CMAKE_BINARY_DIR}/corpus/${family}/.stamp)
  add_custom_command(OUTPUT ${stamp}
                     COMMAND ${VISION_CORPUS_PYTHON} ${CMAKE_SOURCE_DIR}/corpus/generate.py
                             ${CMAKE_BINARY_DIR}/corpus ${family}
                     DEPENDS ${inputs}
                     COMMENT "Drawing the corpus pictures of ${family}"
                     VERBATIM)
  add_custom_target(corpus_${family} DEPENDS ${stamp})
  add_dependencies(corpus_pictures corpus_${family})
endfunction()

corpus_family(ean13)
corpus_family(code128)
corpus_family(code39)
corpus_family(datamatrix)
corpus_family(gpu_barcode)
corpus_family(pattern_ocr)
corpus_family(simple_ocr)
corpus_family(latin_ocr)
corpus_family(plates)
corpus_family(text_angle)

# The matchers that take a pattern, the shapes and the measurements.
corpus_family(kelmar_pattern)
corpus_family(nesbar_pattern)
corpus_family(forvik_match)
corpus_family(kestan_match)
corpus_family(velkon_circles)
corpus_family(forvik_calipers)
corpus_family(forvik_threshold_lines)
corpus_family(gantrel_profiles)
corpus_family(gantrel_straight_edges)
corpus_family(gantrel_radial)
corpus_family(gantrel_thresholds)
corpus_family(gantrel_color_objects)
corpus_family(oskvel_rings)
corpus_family(forvik_circles)
corpus_family(gantrel_objects)
corpus_family(gantrel_edges)
corpus_family(gantrel_ring_edges)
corpus_family(gantrel_edge_defects)
corpus_family(frame_ops)
corpus_family(forvik_lines)
corpus_family(oskvel_classes)
corpus_family(filters)
corpus_family(geometry_ops)
corpus_family(kestan_multi)
corpus_family(gpu_filters)
corpus_family(rombek_boxes)
corpus_family(uvarek_gratings)
corpus_family(lomber_colours)
corpus_family(mirvok_motion)
corpus_family(yorvin_gratings)
corpus_family(tarnis_haar)

# The README's read-rate table is the records' (corpus/tools/readme_table.py).
add_test(NAME Corpus.ReadmeTable COMMAND ${VISION_CORPUS_PYTHON} ${CMAKE_SOURCE_DIR}/corpus/tools/readme_table.py --check)
set_tests_properties(Corpus.ReadmeTable PROPERTIES LABELS corpus)
