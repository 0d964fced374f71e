# Checks the plug-in's layers from its includes (cmake -P, with ROOT the
# folder that holds frame/, gifread/, decode/, encode/ and platform/). Each
# folder may include the plug-in headers of the folders listed for it:
#
#   frame/     frame/ (the ground)
#   gifread/   frame/
#   decode/    gifread/ and frame/, never encode/
#   encode/    gifread/ and frame/, never decode/
#   platform/  the host interface only: frame/host_records.h and
#              frame/kernel_library.h
#
# Every folder may include platform/platform.h, and none includes host/.
# Only platform/ includes an operating-system header or tests _WIN32 (or
# another system's macro); elsewhere a system header is one of the C
# library's, and _WIN32 chooses the export and calling-convention macros in
# frame/host_records.h, frame/kernel_library.h and frame/entry_points.cpp only.
# Fails with every include that breaks a rule.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -P check_layers.cmake")
endif()

set(uses_frame frame)
set(uses_gifread frame gifread)
set(uses_decode frame gifread decode)
set(uses_encode frame gifread encode)
set(c_library_headers assert.h ctype.h errno.h float.h inttypes.h limits.h math.h stdarg.h stdbool.h stddef.h
                      stdint.h stdio.h stdlib.h string.h)
set(host_interface frame/host_records.h frame/kernel_library.h)
set(system_macro_files frame/host_records.h frame/kernel_library.h frame/entry_points.cpp)
# The thread checker's annotations of the spin locks (GIFFLT_HELGRIND builds),
# and the compiler's SSE2 intrinsics, which both builds target (-msse2).
set(tool_headers valgrind/drd.h emmintrin.h)

set(faults)
foreach(layer frame gifread decode encode platform)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.h)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      set(where "${source}:${number}")
      if(line MATCHES "^[ \t]*#[ \t]*if.*(_WIN32|__linux__|__unix__|__APPLE__)")
        if(NOT layer STREQUAL "platform" AND NOT source IN_LIST system_macro_files)
          list(APPEND faults "${where}: tests ${CMAKE_MATCH_1} outside platform/")
        endif()
      endif()
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(NOT layer STREQUAL "platform" AND NOT header IN_LIST c_library_headers AND NOT header IN_LIST tool_headers)
          list(APPEND faults "${where}: <${header}> is no C library header: only platform/ includes system headers")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        string(REGEX MATCH "^[^/]+" folder "${header}")
        if(header STREQUAL "platform/platform.h")
          continue()
        elseif(folder STREQUAL "host")
          list(APPEND faults "${where}: the plug-in never includes host/ (${header})")
        elseif(layer STREQUAL "platform")
          # Its own headers, and the generated glyph table beside the build.
          if(NOT folder STREQUAL "platform" AND NOT header IN_LIST host_interface AND header MATCHES "/")
            list(APPEND faults "${where}: platform/ includes only the host interface of frame/, not ${header}")
          endif()
        elseif(NOT folder IN_LIST uses_${layer})
          list(APPEND faults "${where}: ${layer}/ may not use ${folder}/ (${header})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listing)
  message(FATAL_ERROR "includes that break the plug-in's layers:\n  ${listing}")
endif()
