# Writes buildinfo.h (source revision and build date) at every build, touching the file only
# when its text changes, so an unchanged build compiles nothing again.
#   cmake -DSOURCE_DIR=... -DOUT=... -P buildinfo.cmake
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(revision)
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE dirty OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(dirty)
    string(APPEND revision "+")
  endif()
endif()
# (SOURCE_DATE_EPOCH, when a packager sets it, fixes the date.)
string(TIMESTAMP date "%d %b %Y" UTC)
set(text "#pragma once\n// Written by the build (core/help/buildinfo.cmake).\n#define JT_BUILD_REVISION \"${revision}\"\n#define JT_BUILD_DATE \"${date}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
