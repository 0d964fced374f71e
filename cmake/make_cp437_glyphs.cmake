# Writes the glyph table of the Linux text rasteriser: the 256 characters of
# code page 437 (the OEM character set), 8 x 16 pixels each, taken from GNU
# Unifont's hex glyph file (Debian package unifont).
#   cmake -DUNIFONT_HEX=<unifont.hex> -DOUTPUT=<table.inc> -P make_cp437_glyphs.cmake
# A hex line is "CODEPOINT:BITS": 32 hex digits for an 8 x 16 glyph, 64 for a
# 16 x 16 one, row after row, the leftmost pixel in the most significant bit.

# The Unicode code point of every byte of code page 437. Byte 0x00 is drawn
# blank; 0x20 to 0x7E are ASCII and filled in below.
set(CP437_LOW
  0000 263A 263B 2665 2666 2663 2660 2022 25D8 25CB 25D9 2642 2640 266A 266B 263C
  25BA 25C4 2195 203C 00B6 00A7 25AC 21A8 2191 2193 2192 2190 221F 2194 25B2 25BC)
set(CP437_HIGH
  2302
  00C7 00FC 00E9 00E2 00E4 00E0 00E5 00E7 00EA 00EB 00E8 00EF 00EE 00EC 00C4 00C5
  00C9 00E6 00C6 00F4 00F6 00F2 00FB 00F9 00FF 00D6 00DC 00A2 00A3 00A5 20A7 0192
  00E1 00ED 00F3 00FA 00F1 00D1 00AA 00BA 00BF 2310 00AC 00BD 00BC 00A1 00AB 00BB
  2591 2592 2593 2502 2524 2561 2562 2556 2555 2563 2551 2557 255D 255C 255B 2510
  2514 2534 252C 251C 2500 253C 255E 255F 255A 2554 2569 2566 2560 2550 256C 2567
  2568 2564 2565 2559 2558 2552 2553 256B 256A 2518 250C 2588 2584 258C 2590 2580
  03B1 00DF 0393 03C0 03A3 03C3 00B5 03C4 03A6 0398 03A9 03B4 221E 03C6 03B5 2229
  2261 00B1 2265 2264 2320 2321 00F7 2248 00B0 2219 00B7 221A 207F 00B2 25A0 00A0)

# A number as four upper-case hex digits.
function(to_code_point number out)
  math(EXPR hex "${number}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 digits)
  string(TOUPPER "${digits}" digits)
  string(LENGTH "${digits}" length)
  while(length LESS 4)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} ${digits} PARENT_SCOPE)
endfunction()

set(code_points ${CP437_LOW})
foreach(byte RANGE 32 126)
  to_code_point(${byte} point)
  list(APPEND code_points ${point})
endforeach()
list(APPEND code_points ${CP437_HIGH})
list(LENGTH code_points count)
if(NOT count EQUAL 256)
  message(FATAL_ERROR "the code page table has ${count} entries, not 256")
endif()

# Only the planes that code page 437 draws from: U+00xx, U+01xx, U+03xx, U+2xxx.
file(STRINGS "${UNIFONT_HEX}" lines REGEX "^(00|01|03|2[0-9A-F])[0-9A-F][0-9A-F]:")
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 0 4 point)
  string(SUBSTRING "${line}" 5 -1 bits)
  set(GLYPH_${point} "${bits}")
endforeach()

# Sixteen rows of one byte each. A 16-pixel-wide glyph is narrowed by joining
# each pair of columns into one.
function(glyph_rows bits out)
  string(LENGTH "${bits}" length)
  set(rows "")
  if(length EQUAL 32)
    foreach(row RANGE 0 15)
      math(EXPR at "${row} * 2")
      string(SUBSTRING "${bits}" ${at} 2 byte)
      list(APPEND rows "0x${byte}")
    endforeach()
  elseif(length EQUAL 64)
    foreach(row RANGE 0 15)
      math(EXPR at "${row} * 4")
      string(SUBSTRING "${bits}" ${at} 4 wide)
      set(narrow 0)
      foreach(column RANGE 0 7)
        math(EXPR narrow "${narrow} | ((((0x${wide} >> (15 - 2 * ${column})) | (0x${wide} >> (14 - 2 * ${column}))) & 1) << (7 - ${column}))")
      endforeach()
      math(EXPR narrow "${narrow}" OUTPUT_FORMAT HEXADECIMAL)
      list(APPEND rows "${narrow}")
    endforeach()
  else()
    message(FATAL_ERROR "a glyph of ${length} hex digits: ${bits}")
  endif()
  list(JOIN rows ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

set(table "// Made at build time from ${UNIFONT_HEX}: do not edit.\n")
string(APPEND table "// Code page 437, 8 x 16 pixels a glyph, one byte a row from the top, the\n")
string(APPEND table "// leftmost pixel in the most significant bit.\n")
string(APPEND table "static const uint8_t CP437_GLYPHS[256][16] = {\n")
set(byte 0)
foreach(point IN LISTS code_points)
  if(byte EQUAL 0)
    set(bits "00000000000000000000000000000000")
  elseif(DEFINED GLYPH_${point})
    set(bits "${GLYPH_${point}}")
  else()
    message(FATAL_ERROR "${UNIFONT_HEX} has no glyph for U+${point}")
  endif()
  glyph_rows("${bits}" rows)
  to_code_point(${byte} label)
  string(SUBSTRING "${label}" 2 2 label)
  string(APPEND table "    {${rows}},  // 0x${label} U+${point}\n")
  math(EXPR byte "${byte} + 1")
endforeach()
string(APPEND table "};\n")
file(WRITE "${OUTPUT}" "${table}")
