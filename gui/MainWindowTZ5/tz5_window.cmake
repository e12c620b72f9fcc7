# The TZ5 interface's central widget (beside the antenna switch control in
# TarvosPanelsTZ5) and its main window with the window's own form.
set(tz5 ${CMAKE_CURRENT_LIST_DIR})

# The central widget carries the central form and the CTCSS tone table that
# the receiver and transmitter share.
target_link_libraries(TarvosPanelsTZ5 PUBLIC TarvosCentralFormTZ5 TarvosTZ5Link)
target_include_directories(TarvosPanelsTZ5 PRIVATE ${CMAKE_SOURCE_DIR}/plugins/kalyx2/source/Dsp)

# The main window with its designer form and pictures. The form's header is
# made here, not by AUTOUIC, so that users of the window's header find it.
set(tz5_window_sources
  ${tz5}/MainWindowTZ5.h ${tz5}/MainWindowTZ5.cpp ${tz5}/MainWindowTZ5Functions.cpp
  ${tz5}/MainWindowTZ5Keys.cpp ${tz5}/MainWindowTZ5Display.cpp ${tz5}/LentWidgets.h ${tz5}/LentWidgets.cpp)
qt5_wrap_ui(tz5_window_form ${tz5}/MainWindowTZ5.ui)
set_source_files_properties(${tz5}/MainWindowTZ5.ui ${tz5_window_sources} PROPERTIES SKIP_AUTOUIC ON)
add_library(TarvosWindowTZ5 STATIC ${tz5_window_sources} ${tz5_window_form}
  ${CMAKE_SOURCE_DIR}/resources/main_window_tz5.qrc)
target_include_directories(TarvosWindowTZ5 PUBLIC ${tz5} ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(TarvosWindowTZ5 PUBLIC
  TarvosSettingsTZ5 TarvosPanelsTZ5 TarvosInstruments TarvosMemoryPanel TarvosWindowBlocks TarvosSMeter
  Manager keys TarvosApp TarvosEqSync TarvosContract Qt5::Widgets)
