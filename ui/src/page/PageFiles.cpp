#include "page/PageFiles.h"

#include <fstream>
#include <iterator>

#include "ui/Stylesheet.h"

namespace storvane::page {

std::optional<PageFile> page_file_at(std::string_view path) {
    if (path == "/" || path == "/index.html") return PageFile::page;
    if (path == "/host.js") return PageFile::script;
    if (path.starts_with('/') && path.substr(1) == ui::stylesheet_file) return PageFile::stylesheet;
    if (path.starts_with('/') && path.substr(1) == ui::font_file) return PageFile::font;
    if (path.starts_with('/') && path.substr(1) == ui::kana_font_file) return PageFile::kana_font;
    return std::nullopt;
}

std::string_view content_type_of(PageFile file) {
    switch (file) {
    case PageFile::page:
        return "text/html; charset=utf-8";
    case PageFile::script:
        return "text/javascript; charset=utf-8";
    case PageFile::stylesheet:
        return "text/css; charset=utf-8";
    case PageFile::font:
    case PageFile::kana_font:
        return "font/woff2";
    }
    return "application/octet-stream";
}

std::expected<std::string, std::string> read_page_file(PageFile file,
                                                       std::filesystem::path const& asset_directory) {
    switch (file) {
    case PageFile::page:
        return std::string(page_html());
    case PageFile::script:
        return std::string(page_script());
    case PageFile::stylesheet:
    case PageFile::font:
    case PageFile::kana_font:
        break;
    }
    bool const stylesheet = file == PageFile::stylesheet;
    auto path = asset_directory / (stylesheet                    ? ui::stylesheet_file
                                   : file == PageFile::kana_font ? ui::kana_font_file
                                                                 : ui::font_file);
    auto const failure = [&] {
        return std::unexpected(
            std::string(stylesheet ? "unable to read the stylesheet " : "unable to read the font ") +
            path.string());
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure();
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return failure();
    return bytes;
}

} // namespace storvane::page
