#pragma once

// Small inbox documents written by hand for the tests of the pass.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace storvane::testing {

inline std::string message_id(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "0190a4c1-0000-7000-8000-%012d", n);
    return id;
}

inline std::string user_id(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "5e1f0000-0000-4000-8000-%012d", n);
    return id;
}

inline std::string text_content(std::string const& text) {
    return R"({"type":"conversation_text_sent","data":{"text":")" + text + R"("}})";
}

inline std::string const category_signal = R"({"type":"product_categories_changed"})";

// A VisibleMessage; its id is message_id(id) (the inbox id when not given).
inline std::string message_json(std::int64_t inbox_id, std::string const& content = text_content("hello"),
                                int id = -1) {
    return R"({"inbox_id":)" + std::to_string(inbox_id) + R"(,"id":")" +
           message_id(id < 0 ? static_cast<int>(inbox_id) : id) +
           R"(","conversation_id":7,"author_user_id":null,)" + R"("content":)" + content +
           R"(,"created_at":"2024-05-01T10:00:00Z"})";
}

inline std::string page_json(std::vector<std::string> const& items, std::int64_t next_inbox_id,
                             bool has_more) {
    std::string page = R"({"items":[)";
    for (std::size_t k = 0; k < items.size(); ++k)
        page += (k ? "," : "") + items[k];
    page += R"(],"next_inbox_id":)" + std::to_string(next_inbox_id) + R"(,"has_more":)" +
            (has_more ? "true" : "false") + R"(,"server_time":"2024-05-01T10:00:00Z"})";
    return page;
}

inline std::string category_json(std::int64_t id, std::int64_t revision, std::string const& name = "Home") {
    return R"({"id":)" + std::to_string(id) + R"(,"definition":{"name":")" + name +
           R"(","description":"Tableware"},"active":true,"revision":)" + std::to_string(revision) + "}";
}

inline std::string profile_json(std::string const& name) {
    return R"({"display_name":")" + name + R"(","email":"someone@shop.example","avatar_url":null})";
}

} // namespace storvane::testing
