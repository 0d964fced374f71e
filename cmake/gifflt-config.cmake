# find_package(gifflt): the GIF filter plug-in and the kernel library it
# imports, as installed. Targets:
#   gifflt::gifflt   the plug-in (linking it links gifflt::pixkern too)
#   gifflt::pixkern  the kernel library: memory, bitmaps, default file streams
# Both carry the include folder of frame/host_records.h and
# frame/kernel_library.h. The kit is 32-bit x86: build hosts with -m32 (Linux)
# or the i686 mingw compiler (Windows).
get_filename_component(_gifflt_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

foreach(_gifflt_library gifflt pixkern)
  if(NOT TARGET gifflt::${_gifflt_library})
    add_library(gifflt::${_gifflt_library} SHARED IMPORTED)
    set_target_properties(gifflt::${_gifflt_library} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${_gifflt_prefix}/include/gifflt")
    if(WIN32)
      set_target_properties(gifflt::${_gifflt_library} PROPERTIES
        IMPORTED_LOCATION "${_gifflt_prefix}/bin/${_gifflt_library}.dll"
        IMPORTED_IMPLIB "${_gifflt_prefix}/lib/lib${_gifflt_library}_imports.a")
    else()
      set_target_properties(gifflt::${_gifflt_library} PROPERTIES
        IMPORTED_LOCATION "${_gifflt_prefix}/lib/lib${_gifflt_library}.so"
        IMPORTED_NO_SONAME TRUE)
    endif()
  endif()
endforeach()
set_target_properties(gifflt::gifflt PROPERTIES INTERFACE_LINK_LIBRARIES gifflt::pixkern)
unset(_gifflt_library)
unset(_gifflt_prefix)
set(gifflt_FOUND TRUE)
