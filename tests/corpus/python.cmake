# Whether this machine can draw the corpus: the system's Python (a Python of
# its own first on PATH lacks the packages) with numpy, OpenCV, scikit-image
# and PIL. Sets VISION_CORPUS_PYTHON and VISION_CORPUS_DRAWABLE, and writes
# the packages' versions to <build>/corpus/packages.txt, touched only when
# they change, so that new packages redraw the pictures.
find_program(VISION_CORPUS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(VISION_CORPUS_DRAWABLE FALSE)
if(VISION_CORPUS_PYTHON)
  execute_process(COMMAND ${VISION_CORPUS_PYTHON} ${CMAKE_SOURCE_DIR}/corpus/generate.py --versions
                  RESULT_VARIABLE corpus_python_rc OUTPUT_VARIABLE corpus_versions ERROR_QUIET)
  if(corpus_python_rc EQUAL 0)
    set(VISION_CORPUS_DRAWABLE TRUE)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/corpus/packages.txt CONTENT "${corpus_versions}")
  endif()
endif()
if(NOT VISION_CORPUS_DRAWABLE)
  message(STATUS "The quality corpus is left out: no /usr/bin/python3 with numpy, cv2, skimage and PIL "
                 "(scripts/install-deps installs them)")
endif()
