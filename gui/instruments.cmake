# The receiver instruments: VFO read-out, keypad, band stack, notch editor,
# microphone selector, CTCSS control, band-scope digits and frequency texts,
# and the panorama's tuning.
add_library(TarvosInstruments STATIC
  ${CMAKE_CURRENT_LIST_DIR}/panorama/Panorama.h ${CMAKE_CURRENT_LIST_DIR}/panorama/Panorama.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panorama/PanoramaTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/panorama/PanoramaTuning.cpp ${CMAKE_CURRENT_LIST_DIR}/panorama/PanoramaSpectrum.cpp
  ${TARVOS_PANORAMA_DRAWING_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/Scale/Scale.h ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/Scale/Scale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/Scale/DecimalPower.h
  ${CMAKE_CURRENT_LIST_DIR}/NumPad/NumPad.h ${CMAKE_CURRENT_LIST_DIR}/NumPad/NumPad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/BandStack/BandStack.h
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/BandStack/BandStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/MicrophoneControl/MicrophoneControl.h
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/MicrophoneControl/MicrophoneControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/CtcssControl/CtcssControl.h
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/CtcssControl/CtcssControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/tarvScaleTable/tarvScaleTable.h
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/tarvScaleTable/tarvScaleTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvBandScope/TarvConverter.h ${CMAKE_CURRENT_LIST_DIR}/tarvBandScope/TarvConverter.cpp
  ${CMAKE_SOURCE_DIR}/RadioNotchFilterControl/RadioNotchFilterWidget.h
  ${CMAKE_SOURCE_DIR}/RadioNotchFilterControl/RadioNotchFilterWidget.cpp
  ${CMAKE_SOURCE_DIR}/RadioNotchFilterControl/RadioNotchFilterWidget.ui)
target_include_directories(TarvosInstruments PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/panorama
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/Scale
  ${CMAKE_CURRENT_LIST_DIR}/NumPad
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/BandStack
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/MicrophoneControl
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/CtcssControl
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/tarvScaleTable
  ${CMAKE_CURRENT_LIST_DIR}/tarvBandScope
  ${CMAKE_SOURCE_DIR}/RadioNotchFilterControl)
target_link_libraries(TarvosInstruments PUBLIC
  TarvosServices TarvosApp Common Manager keys TarvosContract Qt5::Widgets
  TarvosDbmToRgb spots tci PRIVATE TarvosOptions TarvosSMeter ${TARVOS_PANORAMA_DRAWING_LIBS})
# The panorama reads the display page's form, which is built by TarvosOptions.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/panorama/Panorama.cpp ${CMAKE_CURRENT_LIST_DIR}/panorama/PanoramaTuning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panorama/PanoramaSpectrum.cpp ${TARVOS_PANORAMA_DRAWING_SOURCES}
  PROPERTIES SKIP_AUTOUIC ON)
