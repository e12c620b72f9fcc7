# The main window's tools: the sensor hub with its status widget, the memory
# channels, the antenna switcher with its per-band memory and the transceiver
# window's relay, and the broadcast schedule with its built-in list.
add_library(TarvosSensors STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SensorsControl/SensorsControl.h
  ${CMAKE_CURRENT_LIST_DIR}/SensorsControl/SensorsControl.cpp)
target_include_directories(TarvosSensors PUBLIC ${CMAKE_CURRENT_LIST_DIR}/SensorsControl)
target_link_libraries(TarvosSensors PUBLIC TarvosContract Qt5::Widgets)

# The broadcast schedule: parser, on-air filter and its thread. The built-in
# schedule is registered in every program that links it.
add_library(TarvosEiBiResources OBJECT ${CMAKE_CURRENT_LIST_DIR}/EiBi/eibi.qrc)
target_link_libraries(TarvosEiBiResources PRIVATE Qt5::Core)
add_library(TarvosEiBi STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tarvMainWindow/Station.h
  ${CMAKE_CURRENT_LIST_DIR}/EiBi/tarvEiBi.h ${CMAKE_CURRENT_LIST_DIR}/EiBi/tarvEiBi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EiBi/EiBiControl.h ${CMAKE_CURRENT_LIST_DIR}/EiBi/EiBiControl.cpp)
target_include_directories(TarvosEiBi PUBLIC ${CMAKE_CURRENT_LIST_DIR}/EiBi ${CMAKE_CURRENT_LIST_DIR}/tarvMainWindow)
target_link_libraries(TarvosEiBi
  PUBLIC Qt5::Core Threads::Threads
  INTERFACE $<TARGET_OBJECTS:TarvosEiBiResources>)
add_dependencies(TarvosEiBi TarvosEiBiResources)

# The memory channels and their file.
set(memory_panel ${CMAKE_SOURCE_DIR}/MemoryPanel)
add_library(TarvosMemoryPanel STATIC
  ${memory_panel}/MemoryPanel.h ${memory_panel}/MemoryPanel.cpp
  ${memory_panel}/TableFreqItem.h ${memory_panel}/TableFreqItem.cpp)
target_include_directories(TarvosMemoryPanel PUBLIC ${memory_panel} ${CMAKE_CURRENT_LIST_DIR}/tarvMainWindow)
target_link_libraries(TarvosMemoryPanel PUBLIC TarvosInstruments TarvosServices TarvosApp Common Qt5::Widgets)

# The antenna switcher, its per-band memory and the transceiver window's relay.
add_library(TarvosAntennas STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher/AntSwitcher.h ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher/AntSwitcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher/RxAntControl.h ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher/RxAntControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher/AntSaver.h ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher/AntSaver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/AntSwControlInd/AntSwControlInd.h
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/AntSwControlInd/AntSwControlInd.cpp)
target_include_directories(TarvosAntennas PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/AntSwitcher
  ${CMAKE_CURRENT_LIST_DIR}/tarvReceiverWindow/AntSwControlInd)
target_link_libraries(TarvosAntennas PUBLIC TarvosContract TarvosApp Qt5::Widgets)
