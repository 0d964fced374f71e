# Checks the run paths of the built programs and libraries (cmake -P, with
# FILES the list of ELF files): every entry is $ORIGIN or a folder below it,
# never empty (the current folder) nor another absolute folder, so that no
# library is taken from wherever the program happens to be started. The
# programs of WITHOUT load the project's libraries by their full paths: they
# have no run path at all and name none of those libraries as needed.
if(NOT FILES)
  message(FATAL_ERROR "usage: cmake -DFILES=<file;file...> [-DWITHOUT=<file;file...>] -P check_run_paths.cmake")
endif()

function(read_dynamic file)
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf cannot read ${file}")
  endif()
  set(dynamic "${dynamic}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS FILES)
  read_dynamic(${file})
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

foreach(file IN LISTS WITHOUT)
  read_dynamic(${file})
  if(dynamic MATCHES "Library (runpath|rpath): \\[([^]]*)\\]")
    message(FATAL_ERROR "${file} has a run path: [${CMAKE_MATCH_2}]")
  endif()
  if(dynamic MATCHES "Shared library: \\[(libgifflt|libpixkern)[^]]*\\]")
    message(FATAL_ERROR "${file} names ${CMAKE_MATCH_1} as a needed library")
  endif()
  message(STATUS "${file}: no run path, no library of the project needed")
endforeach()
