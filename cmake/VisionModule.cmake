# vision_add_module(NAME [NO_FRAME] [GPU] [LIBS lib...]): one shared library
# per module, named after the module (NAME.so), from every .cpp in
# modules/NAME and its subdirectories, landing in the build's module
# directory. NO_FRAME leaves the module frame out (a module with exports of
# its own); GPU marks a module whose methods run on the camera's OpenGL
# context.
function(vision_add_module name)
  cmake_parse_arguments(ARG "NO_FRAME;GPU" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} SHARED ${sources})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VISION_MODULE_DIR})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_NO_FRAME)
    target_link_libraries(${name} PRIVATE talvix OpenMP::OpenMP_CXX ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,frame> talvix OpenMP::OpenMP_CXX ${ARG_LIBS})
  endif()
  vision_link_complete(${name})
  vision_register_module(${name})
  if(ARG_GPU)
    set_property(GLOBAL APPEND PROPERTY VISION_GPU_MODULES ${name})
  endif()
endfunction()

# Remember every module so that tests and tools can depend on all of them.
function(vision_register_module name)
  set_property(GLOBAL APPEND PROPERTY VISION_MODULES ${name})
endfunction()

# vision_link_complete(TARGET): a shared library linked with every symbol
# resolved, so that a missing one fails the build rather than the load.
# Clang links its sanitizer and fuzzer runtimes into the executable only, and
# an instrumented library refers to them unresolved until it is loaded
# there: such a build cannot hold the library to that.
function(vision_link_complete target)
  if(NOT ((VISION_SANITIZE OR VISION_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
