# The stream's own sources, built into a test with the engine and IQ writer
# stand-ins of doubles/ in place of the real ones.
set(stream_src ${CMAKE_SOURCE_DIR}/plugins/kalyx2/source)
set(stream_test_sources
  ${stream_src}/Control/driver/Stream/StreamPackets.h
  ${stream_src}/Control/driver/Stream/StreamKalyx2Abstract.h ${stream_src}/Control/driver/Stream/StreamKalyx2Abstract.cpp
  ${stream_src}/Control/driver/Stream/StreamPacketPool.h ${stream_src}/Control/driver/Stream/StreamPacketPool.cpp
  ${stream_src}/Control/driver/Stream/HeaderRingBufferKalyx2.h ${stream_src}/Control/driver/Stream/HeaderRingBufferKalyx2.cpp
  ${stream_src}/Control/driver/Stream/StreamKalyx2Queue.h ${stream_src}/Control/driver/Stream/StreamKalyx2Queue.cpp
  ${stream_src}/Control/driver/Stream/StreamKalyx2QueueSensors.h ${stream_src}/Control/driver/Stream/StreamKalyx2QueueSensors.cpp
  ${stream_src}/Control/driver/Stream/StreamKalyx2.h ${stream_src}/Control/driver/Stream/StreamKalyx2.cpp
  ${stream_src}/Control/driver/sdrSensor.h ${stream_src}/Control/driver/sdrSensor.cpp)
# The simulator's stream side, unless the simulator library already has it.
file(READ ${CMAKE_SOURCE_DIR}/tests/sim_radio/CMakeLists.txt sim_radio_lists)
string(FIND "${sim_radio_lists}" "SimStream.cpp" sim_has_stream)
if(sim_has_stream EQUAL -1)
  list(APPEND stream_test_sources ${CMAKE_SOURCE_DIR}/tests/sim_radio/SimStream.h
                                  ${CMAKE_SOURCE_DIR}/tests/sim_radio/SimStream.cpp)
endif()
set(stream_test_libs sim_radio_lib TarvosContract TarvosApp zq_library SpinLock Qt5::Network Qt5::Widgets
    Threads::Threads)
function(stream_test_includes target)
  target_include_directories(${target} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/tests/kalyx2_stream/doubles)
  target_include_directories(${target} PRIVATE ${stream_src} ${CMAKE_SOURCE_DIR}/tests/sim_radio)
endfunction()
