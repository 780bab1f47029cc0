# Compiled-in configuration. Only main() reads the generated header; everything
# below it receives these values as parameters.
set(STORVANE_SERVICE_BASE_URL "https://api.storvane.example/api/v3" CACHE STRING "Base URL of the operations service")
set(STORVANE_INBOX_EVENTS_URL "" CACHE STRING "WebSocket URL of the inbox events (derived from the base URL when empty)")

if(STORVANE_INBOX_EVENTS_URL STREQUAL "")
  string(REGEX REPLACE "^http" "ws" _ws "${STORVANE_SERVICE_BASE_URL}")
  set(STORVANE_INBOX_EVENTS_URL_EFFECTIVE "${_ws}/inbox-events")
else()
  set(STORVANE_INBOX_EVENTS_URL_EFFECTIVE "${STORVANE_INBOX_EVENTS_URL}")
endif()

# The program reads no setting at run time; only the test configuration below
# takes the service's URL from its environment.
set(STORVANE_SERVICE_URL_FROM_ENVIRONMENT false)

configure_file(${CMAKE_CURRENT_LIST_DIR}/config.h.in ${CMAKE_BINARY_DIR}/generated/storvane/config.h @ONLY)
add_library(storvane_config INTERFACE)
target_include_directories(storvane_config INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Another configuration of the same program, for tests and demonstrations: an
# interface target `name` whose config.h is the one above, except that the
# program takes the base URL of the service from STORVANE_TEST_SERVICE_URL
# when that is set (the test service listens on a port it picks itself), and
# the agent server's port from STORVANE_TEST_AGENT_PORT.
set(_storvane_config_template "${CMAKE_CURRENT_LIST_DIR}/config.h.in")
function(storvane_config_variant name)
  set(STORVANE_SERVICE_URL_FROM_ENVIRONMENT true)
  configure_file(${_storvane_config_template} ${CMAKE_BINARY_DIR}/generated/${name}/storvane/config.h @ONLY)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${CMAKE_BINARY_DIR}/generated/${name})
endfunction()
