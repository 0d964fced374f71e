# Helpers for the project's libraries and programs.

# gifflt_import_library(<name> <def file> <dll name>): an import library made
# from a module definition file with dlltool, so that callers import by what
# the file says (ordinals for the kernel table). Defines <name>_imports.
function(gifflt_import_library name def dll)
  set(out ${CMAKE_BINARY_DIR}/lib/lib${name}_imports.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${CMAKE_DLLTOOL} -d ${def} -D ${dll} -l ${out} -k
    DEPENDS ${def} VERBATIM)
  add_custom_target(${name}_implib DEPENDS ${out})
  add_library(${name}_imports INTERFACE)
  target_link_libraries(${name}_imports INTERFACE ${out})
  add_dependencies(${name}_imports ${name}_implib ${name})
endfunction()

# The plug-in's own code: C++ without exceptions or run-time type information,
# for x86 processors with SSE2 (every one since 2001, and all that Windows 8
# and later run on): the decoder moves eight-byte chunks in one instruction.
# 32-bit Windows callers may hand over a stack aligned to 4 bytes only; the
# mingw compiler realigns it where SSE code needs more (-mstackrealign is its
# default with SSE).
function(gifflt_plugin_code target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fvisibility=hidden -msse2)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(GIFFLT_HELGRIND)
    target_compile_definitions(${target} PRIVATE GIFFLT_HELGRIND=1)
  endif()
endfunction()
