/*
 * Ties each named entry point to one domain type and hands the work to the JSON templates. Every
 * function is a single call to json::parse, json::write or json::to_json, and the type is the only
 * choice made here. Parse results go back unexamined, so the caller has to check each Result
 * before using its value. Nothing is kept between calls, and they need no order.
 */
#include "domain/Payloads.h"

#include "json/Json.h"

namespace storvane::domain {

// ---- REST reply bodies --------------------------------------------------------

json::Result<ErrorResponse> parse_error_response(std::string_view body) {
    return json::parse<ErrorResponse>(body);
}

json::Result<WindowsAppRelease> parse_windows_app_release(std::string_view body) {
    return json::parse<WindowsAppRelease>(body);
}

json::Result<AuthResponse> parse_auth_response(std::string_view body) {
    return json::parse<AuthResponse>(body);
}

json::Result<ProductCategoryChanges> parse_product_category_changes(std::string_view body) {
    return json::parse<ProductCategoryChanges>(body);
}

json::Result<UserProfile> parse_user_profile(std::string_view body) {
    return json::parse<UserProfile>(body);
}

json::Result<std::vector<ContactInquiry>> parse_contact_inquiry_list(std::string_view body) {
    // The element type is chosen here; the list itself is the top-level value of the body.
    return json::parse<std::vector<ContactInquiry>>(body);
}

// ---- request bodies ---------------------------------------------------------------

void write_login_request(std::string& out, LoginRequest const& request) {
    // The caller owns the string and passes it in, so the request text ends up where the caller
    // wants it without a second string being returned.
    json::write(out, request);
}

void write_register_request(std::string& out, RegisterRequest const& request) {
    json::write(out, request);
}

// ---- JSON columns ------------------------------------------------------------------

json::Result<UserProfile> parse_user_profile_column(std::string_view text) {
    // Same type and same call as parse_user_profile, so a change to UserProfile's JSON form alters
    // the reply body and the stored column together.
    return json::parse<UserProfile>(text);
}

json::Result<ConversationMembershipMetadata> parse_membership_metadata_column(std::string_view text) {
    return json::parse<ConversationMembershipMetadata>(text);
}

json::Result<StoreDefinition> parse_store_definition_column(std::string_view text) {
    return json::parse<StoreDefinition>(text);
}

json::Result<std::vector<std::int64_t>> parse_id_list_column(std::string_view text) {
    // Reads any list of 64-bit ids, including the text from category_ids_to_json; it does not
    // check that the ids name existing things.
    return json::parse<std::vector<std::int64_t>>(text);
}

json::Result<StoreGroup> parse_store_group_column(std::string_view text) {
    return json::parse<StoreGroup>(text);
}

json::Result<ProductCategory> parse_product_category_column(std::string_view text) {
    return json::parse<ProductCategory>(text);
}

json::Result<SubOrderDefinition> parse_sub_order_definition_column(std::string_view text) {
    return json::parse<SubOrderDefinition>(text);
}

json::Result<SupplierProductDefinition> parse_supplier_product_definition_column(std::string_view text) {
    return json::parse<SupplierProductDefinition>(text);
}

std::string user_profile_to_json(UserProfile const& profile) {
    return json::to_json(profile);
}

std::string membership_metadata_to_json(ConversationMembershipMetadata const& metadata) {
    return json::to_json(metadata);
}

std::string store_definition_to_json(StoreDefinition const& definition) {
    return json::to_json(definition);
}

std::string category_ids_to_json(std::vector<std::int64_t> const& ids) {
    // Writes the ids in the order given, with no sorting or removal of repeats, so {3, 5} and {5,
    // 3} give different texts.
    return json::to_json(ids);
}

std::string store_group_to_json(StoreGroup const& group) {
    return json::to_json(group);
}

std::string product_category_to_json(ProductCategory const& category) {
    return json::to_json(category);
}

std::string sub_order_definition_to_json(SubOrderDefinition const& definition) {
    return json::to_json(definition);
}

std::string supplier_product_definition_to_json(SupplierProductDefinition const& definition) {
    // Has to stay paired with parse_supplier_product_definition_column: both must name the same
    // type for a stored definition to be read back.
    return json::to_json(definition);
}

} // namespace storvane::domain
