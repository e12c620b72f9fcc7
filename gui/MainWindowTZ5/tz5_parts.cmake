# The TZ5 interface's needle meter (with its pictures), numeric keypad and
# antenna switch control, and its link to the model's utility program.
set(tz5 ${CMAKE_CURRENT_LIST_DIR})

add_library(TarvosTZ5Link STATIC
  ${tz5}/Parser.h ${tz5}/Parser.cpp
  ${tz5}/TZ5UtilityClient.h ${tz5}/TZ5UtilityClient.cpp)
target_include_directories(TarvosTZ5Link PUBLIC ${tz5})
target_link_libraries(TarvosTZ5Link PUBLIC Qt5::Core Qt5::Network)

add_library(TarvosPanelsTZ5 STATIC
  ${tz5}/SmeterTZ5Curves.h ${tz5}/SmeterTZ5.h ${tz5}/SmeterTZ5.cpp
  ${CMAKE_SOURCE_DIR}/resources/meter_tz5.qrc
  ${tz5}/NumPad/NumPadTZ5.h ${tz5}/NumPad/NumPadTZ5.cpp
  ${tz5}/CentralWidgetTZ5/CentralWidgetTZ5.h ${tz5}/CentralWidgetTZ5/CentralWidgetTZ5.cpp)
target_include_directories(TarvosPanelsTZ5 PUBLIC ${tz5} ${tz5}/NumPad ${tz5}/CentralWidgetTZ5)
target_link_libraries(TarvosPanelsTZ5 PUBLIC
  TarvosSensors TarvosAntennas TarvosApp TarvosContract Common Qt5::Widgets)
if(TARVOS_SANITIZE)
  # The central widget sets up the whole central form (its generated set-up
  # is one function of many thousand lines, run once a window): under the
  # sanitizers -O1 took 140 s for it, the tree's longest step, -O0 under 10.
  # The optimisation level is part of a precompiled header, so this source
  # parses its headers itself.
  set_source_files_properties(${tz5}/CentralWidgetTZ5/CentralWidgetTZ5.cpp TARGET_DIRECTORY TarvosPanelsTZ5
    PROPERTIES COMPILE_OPTIONS -O0 SKIP_PRECOMPILE_HEADERS ON)
endif()

# Redraws the meter's pictures in resources/meterTZ5 from its curves (run by
# hand, not built by default): see the comment at the top of its source.
add_executable(make_meter_tz5_artwork EXCLUDE_FROM_ALL ${tz5}/artwork/make_meter_tz5_artwork.cpp)
target_include_directories(make_meter_tz5_artwork PRIVATE ${tz5})
target_link_libraries(make_meter_tz5_artwork PRIVATE Qt5::Gui)
