# Writes OUT, a header naming the commit the build was made from, at every
# build (run as cmake -D SOURCE_DIR=... -D OUT=... -P BuildId.cmake). The file
# is rewritten only when the commit changes, so an unchanged tree rebuilds
# nothing. A tree outside git says "unknown".
find_package(Git QUIET)
set(commit "unknown")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                  OUTPUT_VARIABLE described RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND described)
    set(commit ${described})
  endif()
endif()
set(text "#pragma once\n#define VISION_BUILD_COMMIT \"${commit}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
