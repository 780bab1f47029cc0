#include "page/PageFiles.h"

#include <cstdio>
#include <memory>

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
    // "e": closed at exec, so that a web process started while a file is
    // being read does not inherit it.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!in) return failure();
    std::string bytes;
    char piece[1 << 14];
    for (;;) {
        auto const got = std::fread(piece, 1, sizeof piece, in.get());
        bytes.append(piece, got);
        if (got < sizeof piece) break;
    }
    if (std::ferror(in.get())) return failure();
    return bytes;
}

} // namespace storvane::page
