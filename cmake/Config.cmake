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

configure_file(${CMAKE_CURRENT_LIST_DIR}/config.h.in ${CMAKE_BINARY_DIR}/generated/storvane/config.h @ONLY)
add_library(storvane_config INTERFACE)
target_include_directories(storvane_config INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Another configuration of the same program, for tests: an interface target
# `name` whose config.h holds `base_url` (and the WebSocket URL derived from
# it), everything else as above.
set(_storvane_config_template "${CMAKE_CURRENT_LIST_DIR}/config.h.in")
function(storvane_config_variant name base_url)
  set(STORVANE_SERVICE_BASE_URL "${base_url}")
  string(REGEX REPLACE "^http" "ws" _ws "${base_url}")
  set(STORVANE_INBOX_EVENTS_URL_EFFECTIVE "${_ws}/inbox-events")
  configure_file(${_storvane_config_template} ${CMAKE_BINARY_DIR}/generated/${name}/storvane/config.h @ONLY)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${CMAKE_BINARY_DIR}/generated/${name})
endfunction()
