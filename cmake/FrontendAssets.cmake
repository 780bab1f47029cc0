# Build steps for what the window shows besides the program's code: the page
# and its script embedded as text, the line icons the sources name, and the
# stylesheet generated from the class names in the sources.
#
# The tools come from npm: scripts/setup installs them with `npm ci` from the
# committed lock file. These steps only run them; nothing here reaches the
# network. Each folder that uses the steps includes this file.

find_program(STORVANE_NODE node REQUIRED)
set(STORVANE_NODE_MODULES "${PROJECT_SOURCE_DIR}/node_modules")
set(STORVANE_LUCIDE_NODES "${STORVANE_NODE_MODULES}/lucide-static/icon-nodes.json")
set(STORVANE_TAILWIND_CLI "${STORVANE_NODE_MODULES}/@tailwindcss/cli/dist/index.mjs")
# The page's font family, its Latin subset (see frontend/assets/app.css), and
# the subset of Noto Sans JP with the kana and the ideographic punctuation,
# which neither Inter's Latin subset nor the machine's DejaVu draws.
set(STORVANE_PAGE_FONT "${STORVANE_NODE_MODULES}/@fontsource-variable/inter/files/inter-latin-wght-normal.woff2")
set(STORVANE_PAGE_KANA_FONT
    "${STORVANE_NODE_MODULES}/@fontsource-variable/noto-sans-jp/files/noto-sans-jp-119-wght-normal.woff2")
foreach(tool IN ITEMS "${STORVANE_LUCIDE_NODES}" "${STORVANE_TAILWIND_CLI}" "${STORVANE_PAGE_FONT}"
                      "${STORVANE_PAGE_KANA_FONT}")
  if(NOT EXISTS "${tool}")
    message(FATAL_ERROR "${tool} is missing: run scripts/setup, which installs the front-end tools with npm ci")
  endif()
endforeach()

set(_storvane_assets_dir "${CMAKE_CURRENT_LIST_DIR}")

# The C++ sources below `dirs`, read as text by the icon and stylesheet steps.
function(storvane_scanned_sources out_var)
  set(files "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# Generates a source that defines `std::string_view NAMESPACE::FUNCTION()`
# returning the text of INPUT, and appends it to `out_var`.
function(storvane_embed_text out_var)
  cmake_parse_arguments(E "" "INPUT;INCLUDE;NAMESPACE;FUNCTION" "" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded/${E_FUNCTION}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${E_INPUT}" "-DOUTPUT=${output}" "-DINCLUDE=${E_INCLUDE}"
            "-DNAMESPACE=${E_NAMESPACE}" "-DFUNCTION=${E_FUNCTION}" -P "${_storvane_assets_dir}/EmbedText.cmake"
    DEPENDS "${E_INPUT}" "${_storvane_assets_dir}/EmbedText.cmake"
    COMMENT "Embedding ${E_INPUT}"
    VERBATIM)
  set(${out_var} ${${out_var}} "${output}" PARENT_SCOPE)
endfunction()

# Generates the table of the line icons that the sources below SCAN name as
# icon("name", ...), and appends its source to `out_var`. A name that the
# icon set lacks fails the build with the file and line that use it.
function(storvane_embed_icons out_var)
  cmake_parse_arguments(E "" "SCRIPT" "SCAN" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded/EmbeddedIcons.cpp")
  storvane_scanned_sources(sources ${E_SCAN})
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${STORVANE_NODE}" "${E_SCRIPT}" --icons "${STORVANE_LUCIDE_NODES}" --output "${output}" ${E_SCAN}
    DEPENDS ${sources} "${E_SCRIPT}" "${STORVANE_LUCIDE_NODES}"
    COMMENT "Embedding the line icons the sources use"
    VERBATIM)
  set(${out_var} ${${out_var}} "${output}" PARENT_SCOPE)
endfunction()

# Target `target` writes OUTPUT from the Tailwind input stylesheet INPUT, and
# puts the fonts it names beside it (FONT and KANA_FONT, the names
# ui/Stylesheet.h gives). The
# input names the folders it scans (@source); SCAN repeats them here so that
# a change of a class string in a source regenerates the sheet.
function(storvane_stylesheet target)
  cmake_parse_arguments(S "" "INPUT;OUTPUT;FONT;KANA_FONT" "SCAN" ${ARGN})
  storvane_scanned_sources(sources ${S_SCAN})
  add_custom_command(
    OUTPUT "${S_OUTPUT}"
    COMMAND "${STORVANE_NODE}" "${STORVANE_TAILWIND_CLI}" --input "${S_INPUT}" --output "${S_OUTPUT}" --minify
    DEPENDS "${S_INPUT}" ${sources}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Generating the stylesheet ${S_OUTPUT}"
    VERBATIM)
  get_filename_component(directory "${S_OUTPUT}" DIRECTORY)
  add_custom_command(
    OUTPUT "${directory}/${S_FONT}" "${directory}/${S_KANA_FONT}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${STORVANE_PAGE_FONT}" "${directory}/${S_FONT}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${STORVANE_PAGE_KANA_FONT}" "${directory}/${S_KANA_FONT}"
    DEPENDS "${STORVANE_PAGE_FONT}" "${STORVANE_PAGE_KANA_FONT}"
    COMMENT "Copying the page's fonts beside the stylesheet"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${S_OUTPUT}" "${directory}/${S_FONT}" "${directory}/${S_KANA_FONT}")
endfunction()
