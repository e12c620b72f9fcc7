# The fonts built into the program, taken from Debian's font packages at
# build time and placed in the Qt resource under the names the program
# registers: seven-segment digits (fonts-dseg), Roboto (fonts-roboto),
# Arimo and Cousine (fonts-croscore), pixel faces (fonts-proggy) and a Thai
# face (fonts-tlwg-loma-ttf).
#
# tarvos_fonts_qrc(<output .qrc>) writes the resource file; configuring stops
# with the package to install when a font file is missing.

set(TARVOS_FONT_DIR /usr/share/fonts/truetype)
set(_roboto ${TARVOS_FONT_DIR}/roboto/unhinted)
set(TARVOS_FONTS
  "/|resource/Fonts/DS-DIGI.TTF|${TARVOS_FONT_DIR}/dseg/DSEG7Classic-Regular.ttf|fonts-dseg")
foreach(face Black BlackItalic Bold BoldItalic Italic Light LightItalic Medium MediumItalic Regular Thin ThinItalic)
  list(APPEND TARVOS_FONTS
    "/fonts|resource/Fonts/Roboto/Roboto-${face}.ttf|${_roboto}/RobotoTTF/Roboto-${face}.ttf|fonts-roboto")
endforeach()
foreach(face Bold BoldItalic Italic Light LightItalic Regular)
  list(APPEND TARVOS_FONTS
    "/fonts|resource/Fonts/Roboto/RobotoCondensed-${face}.ttf|${_roboto}/RobotoCondensed-${face}.ttf|fonts-roboto")
endforeach()
list(APPEND TARVOS_FONTS
  "/fonts|resource/Fonts/New_Geneva_Nine_ICG.ttf|${TARVOS_FONT_DIR}/proggy/ProggyTiny.ttf|fonts-proggy"
  "/fonts|resource/Fonts/Arimo-Regular.ttf|${TARVOS_FONT_DIR}/croscore/Arimo-Regular.ttf|fonts-croscore"
  "/fonts|resource/Fonts/pixel font-7.ttf|${TARVOS_FONT_DIR}/proggy/ProggyTiny.ttf|fonts-proggy"
  "/fonts|resource/Fonts/PixelOperator.ttf|${TARVOS_FONT_DIR}/proggy/ProggyTiny.ttf|fonts-proggy"
  "/fonts|resource/Fonts/PixelGameFont.ttf|${TARVOS_FONT_DIR}/proggy/ProggyTiny.ttf|fonts-proggy"
  "/fonts|resource/Fonts/Cousine-Regular.ttf|${TARVOS_FONT_DIR}/croscore/Cousine-Regular.ttf|fonts-croscore"
  "/fonts|resource/Fonts/leelawad.ttf|${TARVOS_FONT_DIR}/tlwg/Loma.ttf|fonts-tlwg-loma-ttf")

function(tarvos_fonts_qrc out)
  set(body "<RCC>\n")
  foreach(prefix "/" "/fonts")
    string(APPEND body "    <qresource prefix=\"${prefix}\">\n")
    foreach(entry ${TARVOS_FONTS})
      string(REPLACE "|" ";" parts "${entry}")
      list(GET parts 0 p)
      list(GET parts 1 alias)
      list(GET parts 2 file)
      list(GET parts 3 package)
      if(NOT p STREQUAL prefix)
        continue()
      endif()
      if(NOT EXISTS "${file}")
        message(FATAL_ERROR "Font ${file} is missing: install the Debian package ${package}")
      endif()
      string(APPEND body "        <file alias=\"${alias}\">${file}</file>\n")
    endforeach()
    string(APPEND body "    </qresource>\n")
  endforeach()
  string(APPEND body "</RCC>\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${body}")
endfunction()
