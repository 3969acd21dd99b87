# Runs in CPack before the package is made: strips the two programs as Debian's own tools
# would (debugging symbols and the compiler's notes out).
set(folder "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/jibtracer")
set(programs "${folder}/jibtracer" "${folder}/jibtracer-cli")
foreach(program ${programs})
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is missing")
  endif()
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded "${program}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
