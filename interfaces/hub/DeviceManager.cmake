# Generates the state hub from its table at build time: the contract class
# (compiled into the contract library), the Manager class and its regular
# properties, and the property list of the tests. Included from
# manager/CMakeLists.txt after the contract library exists; including it
# again (from another folder) only sets the variables.

set(HUB_TABLE ${CMAKE_SOURCE_DIR}/interfaces/hub/DeviceManager.table)
set(HUB_GENERATOR ${CMAKE_SOURCE_DIR}/interfaces/hub/gen_devicemanager.py)
set(HUB_GENERATED_DIR ${CMAKE_BINARY_DIR}/hub/generated)

set(HUB_CONTRACT_HEADER ${HUB_GENERATED_DIR}/DeviceManagerAbstractClass.h)
set(HUB_MANAGER_HEADER ${HUB_GENERATED_DIR}/ManagerClass.h)
set(HUB_MANAGER_SOURCE ${HUB_GENERATED_DIR}/ManagerProperties.cpp)
set(HUB_TEST_CASES ${HUB_GENERATED_DIR}/HubPropertyCases.h)

if(NOT TARGET hub_generate)
  add_custom_command(
    OUTPUT ${HUB_CONTRACT_HEADER} ${HUB_MANAGER_HEADER} ${HUB_MANAGER_SOURCE} ${HUB_TEST_CASES}
    COMMAND ${Python3_EXECUTABLE} ${HUB_GENERATOR} ${HUB_TABLE} ${HUB_GENERATED_DIR}
    DEPENDS ${HUB_TABLE} ${HUB_GENERATOR}
    COMMENT "Generating the state hub from its table")
  add_custom_target(hub_generate DEPENDS
    ${HUB_CONTRACT_HEADER} ${HUB_MANAGER_HEADER} ${HUB_MANAGER_SOURCE} ${HUB_TEST_CASES})

  # The contract class is compiled (and its meta-object generated) in the
  # contract library, like every other interface.
  target_sources(TarvosContract PRIVATE ${HUB_CONTRACT_HEADER})
  target_include_directories(TarvosContract PUBLIC ${HUB_GENERATED_DIR})
  add_dependencies(TarvosContract hub_generate)
endif()
