# gifflt_cp437_glyphs(<target>): gives the target the glyph table of the Linux
# text rasteriser, made at build time from Unifont's hex glyph file (Debian
# package unifont) and never kept in the sources. The table is included as
# "cp437_glyphs.inc".
function(gifflt_cp437_glyphs target)
  find_file(UNIFONT_HEX unifont.hex PATHS /usr/share/unifont NO_DEFAULT_PATH)
  if(NOT UNIFONT_HEX)
    message(FATAL_ERROR "The text rasteriser's glyphs come from /usr/share/unifont/unifont.hex: "
                        "install the Debian package unifont (tools/install-deps does).")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/generated)
  set(table ${folder}/cp437_glyphs.inc)
  set(script ${PROJECT_SOURCE_DIR}/cmake/make_cp437_glyphs.cmake)
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -DUNIFONT_HEX=${UNIFONT_HEX} -DOUTPUT=${table} -P ${script}
    DEPENDS ${script} ${UNIFONT_HEX}
    COMMENT "Glyphs of code page 437 from ${UNIFONT_HEX}" VERBATIM)
  target_sources(${target} PRIVATE ${table})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
