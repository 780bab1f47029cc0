# Every executable of the project allocates through mimalloc: linking its
# shared library replaces malloc for the whole process (libc, GLib and SQLite
# included). --no-as-needed keeps the library even though nothing calls it
# by name.
# Link items keep their order, so the flags stand right around the library.
function(storvane_link_allocator target)
  target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" mimalloc "-Wl,--pop-state")
endfunction()

function(storvane_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE storvane_warnings)
  storvane_link_allocator(${target})
endfunction()

# A GoogleTest executable registered with CTest.
function(storvane_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  storvane_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()
