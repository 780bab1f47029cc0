/*
 * Builds reply text for the fake service by joining strings, so tests control the exact JSON the
 * page parses. A spec or a few arguments become one object, and json_array joins such objects into
 * the body of a list reply. Values go in unescaped, so callers pass text that is already valid
 * inside JSON.
 */
#pragma once

// Administrator list items as the service writes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace storvane::testing {

// Designated initialisers must follow the field order here. The views own nothing, so their text
// must outlive the call. qualification is raw JSON, not a plain string.
struct CertificationSpec {
    std::int64_t id = 42;
    std::string_view status = "pending";
    bool assigned = false;
    std::string_view applicant = "Dana Reyes";
    std::string_view qualification = R"({"type":"listing_specialist"})";
    int years = 5;
    std::string_view submitted_at = "2024-03-05T23:30:00Z";
};

inline std::string certification_item(CertificationSpec const& spec) {
    // The conversation id is ten times the certification id: 42 gives 420.
    return R"({"certification_id":)" + std::to_string(spec.id) + R"(,"conversation_id":)" +
           std::to_string(spec.id * 10) +
           R"(,"applicant_id":"00000000-0000-0000-0000-000000000002","applicant":{"display_name":")" +
           std::string(spec.applicant) +
           R"(","email":"dana@shop.example","avatar_url":null},"application":)" + R"({"qualification":)" +
           std::string(spec.qualification) + R"(,"experience_years":)" + std::to_string(spec.years) +
           R"(,"experience_summary":"Ten shops","supporting_materials":null},)" + R"("status":")" +
           std::string(spec.status) + R"(","submitted_at":")" + std::string(spec.submitted_at) +
           R"(","assigned_to_current_admin":)" + (spec.assigned ? "true" : "false") + "}";
}

inline std::string json_array(std::vector<std::string> const& items) {
    std::string array = "[";
    // Only items after the first get a comma, so an empty list gives "[]".
    for (std::size_t k = 0; k < items.size(); ++k)
        array += (k ? "," : "") + items[k];
    return array + "]";
}

// phone and message are inserted as raw JSON: a string brings its own quotes, and the default is a
// bare null.
inline std::string inquiry_item(std::int64_t id, std::string_view name, std::string_view created_at,
                                std::string_view phone = "null", std::string_view message = "null") {
    // The mailbox is the name up to its first space, or the whole name if there is none.
    return R"({"id":)" + std::to_string(id) + R"(,"name":")" + std::string(name) + R"(","email":")" +
           std::string(name.substr(0, name.find(' '))) + R"(@shop.example","phone":)" + std::string(phone) +
           R"(,"preferred_contact":"phone","business_stage":"selling_online","message":)" +
           std::string(message) + R"(,"created_at":")" + std::string(created_at) + R"("})";
}

} // namespace storvane::testing
