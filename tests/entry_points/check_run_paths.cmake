# Checks the run paths of the built programs and libraries (cmake -P, with
# FILES the list of ELF files): every entry is $ORIGIN or a folder below it,
# never empty (the current folder) nor another absolute folder, so that no
# library is taken from wherever the program happens to be started.
if(NOT FILES)
  message(FATAL_ERROR "usage: cmake -DFILES=<file;file...> -P check_run_paths.cmake")
endif()
foreach(file IN LISTS FILES)
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf cannot read ${file}")
  endif()
  string(REGEX MATCH "Library runpath: \\[([^]]*)\\]" found "${dynamic}")
  if(NOT found)
    message(FATAL_ERROR "${file} has no run path")
  endif()
  string(REPLACE ":" ";" entries "${CMAKE_MATCH_1}:")
  list(POP_BACK entries)  # the empty item after the ':' appended above
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^\\$ORIGIN(/.*)?$")
      message(FATAL_ERROR "${file}: run path [${CMAKE_MATCH_1}] holds \"${entry}\"")
    endif()
  endforeach()
  message(STATUS "${file}: run path [${CMAKE_MATCH_1}]")
endforeach()
