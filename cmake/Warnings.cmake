add_library(storvane_warnings INTERFACE)
target_compile_options(storvane_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 at -O2 reports strings and variants moved through optionals and
  # expecteds as "maybe uninitialized" where they are not; the sanitizer
  # build reads every such value at run time.
  target_compile_options(storvane_warnings INTERFACE -Wno-maybe-uninitialized)
  # g++ 12 at -O2 also reports `"literal" + std::string&&` as overlapping
  # copies (a known false positive of its inlined char_traits::copy).
  target_compile_options(storvane_warnings INTERFACE -Wno-restrict)
endif()
if(STORVANE_WERROR)
  target_compile_options(storvane_warnings INTERFACE -Werror)
endif()
