# The TZ5 interface's central widget (beside the antenna switch control in
# TarvosPanelsTZ5) and its main window with the window's own form.
set(tz5 ${CMAKE_CURRENT_LIST_DIR})

# The central widget carries the central form and the CTCSS tone table that
# the receiver and transmitter share.
target_link_libraries(TarvosPanelsTZ5 PUBLIC TarvosCentralFormTZ5 TarvosTZ5Link)
target_include_directories(TarvosPanelsTZ5 PRIVATE ${CMAKE_SOURCE_DIR}/plugins/kalyx2/source/Dsp)
