# Every executable of the project allocates through mimalloc: linking its
# shared library replaces malloc for the whole process (libc, GLib and SQLite
# included). --no-as-needed keeps the library even though nothing calls it
# by name.
function(storvane_link_allocator target)
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed")
  target_link_libraries(${target} PRIVATE mimalloc)
  target_link_options(${target} PRIVATE "LINKER:--pop-state")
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
