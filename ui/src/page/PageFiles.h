#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace storvane::page {

// The page every host shows: an empty document whose element "main" the
// interface is rendered into, its script (the page's side of the host
// protocol, see ui/Edit.h), the stylesheet and its two fonts. Both hosts
// serve exactly these five files under the page's own address; nothing else
// is ever served.
enum class PageFile { page, script, stylesheet, font, kana_font };

// Embedded into the program at build time from ui/assets/.
std::string_view page_html();
std::string_view page_script();

// The file at `path` below the page's address ("/", "/index.html",
// "/host.js", "/app.css", "/inter.woff2", "/noto-sans-jp-kana.woff2"), if it
// is one of the five.
std::optional<PageFile> page_file_at(std::string_view path);

std::string_view content_type_of(PageFile file);

// The file's bytes: the embedded page and script, or the stylesheet and the
// fonts read from `asset_directory`.
std::expected<std::string, std::string> read_page_file(PageFile file,
                                                       std::filesystem::path const& asset_directory);

} // namespace storvane::page
