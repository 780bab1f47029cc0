// The records and plain enumerations of the service's vocabulary: their
// written form, and what both readers accept and refuse, with the exact texts.

#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Roads.h"
#include "domain/Membership.h"
#include "domain/Money.h"
#include "domain/Order.h"
#include "domain/PlainEnums.h"
#include "domain/Product.h"
#include "domain/Replies.h"
#include "domain/SignIn.h"
#include "domain/Store.h"
#include "domain/StoreGroup.h"
#include "domain/SubOrder.h"
#include "domain/UserProfile.h"
#include "json/Json.h"

namespace storvane::domain::testing {
namespace {

// ---- written forms, read back on both roads ----------------------------------

// Every variant, by position, writes its wire name and reads back.
template <class E> RoundTrip variants(std::string name, std::vector<std::string> wire) {
    // The list of names is moved into the closure, so the check owns it and can still run long
    // after this function has returned, when the table is walked. Nothing below this line may use
    // the parameter `wire` again, because it has been moved from; inside the lambda the same name
    // means the captured copy.
    auto check = [wire = std::move(wire)] {
        // The size is compared first, and a mismatch leaves the lambda at once, so the loop never
        // casts a position the enumeration doesn't have. It also catches the opposite case: a list
        // that is too short would otherwise pass while leaving the last variants untested.
        // `ASSERT_EQ` returns without a value on failure, which is why this lambda must return
        // void.
        ASSERT_EQ(json::EnumNames<E>::count, wire.size());
        // The position in the list is cast straight to the enumeration, so each list of names has
        // to follow the order of the enumeration's values, counted from 0 without gaps. For
        // `StorePlatform`, k = 2 gives the value `e_bay`, and the expected text is its name with
        // quotes put around it, `"e_bay"`. The names go in without escaping, so they must not hold
        // a quote or a backslash. The inner round trip is given an empty name because the row
        // around it already has one.
        for (std::size_t k = 0; k < wire.size(); ++k)
            round_trip<E>("", static_cast<E>(k), "\"" + wire[k] + "\"").check();
    };
    // One row stands for the whole enumeration, so a failure is traced to the enumeration's name,
    // not to a single variant. The offending variant has to be read from the texts in the failure
    // message.
    return {std::move(name), std::move(check)};
}

// Shared by both `MerchantOrderDefinition` rows, whose expected texts spell out the same seven
// values. Changing a value here means changing it in both texts as well. The second address line
// is left empty on purpose, so that those rows also show an absent optional written as
// `"line2":null` inside a nested record.
OrderShippingAddress address() {
    // The values are matched to members by position, and six of the seven are plain strings, so
    // the compiler would not notice two of them swapped. The order is recipient, first line,
    // second line, city, state or region, postal code, country, the same as the key order in the
    // expected texts.
    return {"Ann Lee", "1 Main St", std::nullopt, "Springfield", "IL", "62701", "US"};
}

// Builds the table of values with the one text each must produce: keys in the order of the
// members, no spaces, an absent optional as `null` instead of a dropped key, and an empty list as
// `[]`. Most rows go through `round_trip`; the two sign-in requests, which hold a password, go
// through `writes`. Several rows use negative prices, quantities and stock, or a share of 65535,
// to show that the written form puts no business limits on numbers.
std::vector<RoundTrip> written_forms() {
    // Some values need care when edited. The lowest 64-bit amount is spelled `-9223372036854775807
    // - 1` because 9223372036854775808 by itself does not fit the signed type. In the escapes row
    // the space after `\x01` ends the hex escape; a hex digit there would be taken into it. Time
    // fractions come out as `.500` for half a second and `.000001` for a microsecond, and whole
    // seconds have none. Neighbouring raw strings join with nothing between them, so a comma
    // between keys must stand inside one of them.
    return {
        variants<UserRole>("UserRole", {"merchant", "provider", "supplier", "admin"}),
        variants<StorePlatform>("StorePlatform", {"etsy", "amazon", "e_bay", "shopify"}),
        variants<StoreGroupKind>("StoreGroupKind", {"main", "orders", "custom"}),
        variants<SubOrderStatus>("SubOrderStatus", {"pending", "preparing", "cannot_ship", "shipped",
                                                    "delivered", "completed", "cancelled"}),
        variants<ConversationMemberRole>("ConversationMemberRole",
                                         {"owner", "contact", "product_selection_assistant",
                                          "prospective_supervisor", "supervisor", "team_member", "supplier",
                                          "order_operator", "certification_applicant",
                                          "certification_reviewer"}),
        variants<ConversationScope>("ConversationScope", {"read", "write"}),
        variants<HistoryPolicy>("HistoryPolicy", {"full_conversation"}),
        variants<BusinessStage>("BusinessStage",
                                {"planning_first_store", "selling_online", "managing_multiple_stores"}),
        variants<PreferredContact>("PreferredContact", {"email", "phone"}),
        variants<CertificationStatus>("CertificationStatus",
                                      {"pending", "reviewing", "approved", "rejected"}),

        round_trip("Money", Money{-250, "USD"}, R"({"amount_minor":-250,"currency":"USD"})"),
        round_trip("UserProfile_without_picture", UserProfile{"Ann", "ann@example.com", std::nullopt},
                   R"({"display_name":"Ann","email":"ann@example.com","avatar_url":null})"),
        round_trip(
            "UserProfile_escapes", UserProfile{"A \"q\" \\ \t\x01 / é", "e", "https://x/a.png"},
            R"({"display_name":"A \"q\" \\ \t\u0001 / é","email":"e","avatar_url":"https://x/a.png"})"),
        writes("LoginRequest", LoginRequest{"ann@example.com", "secret"},
               R"({"email":"ann@example.com","password":"secret"})"),
        writes("RegisterRequest", RegisterRequest{"ann@example.com", "secret", UserRole::supplier, "Ann"},
               R"({"email":"ann@example.com","password":"secret","role":"supplier","name":"Ann"})"),
        round_trip("AuthResponse", AuthResponse{"tok", at("2024-05-01T12:30:00.5Z"), UserRole::admin},
                   R"({"token":"tok","expires_at":"2024-05-01T12:30:00.500Z","role":"admin"})"),
        round_trip("ConversationMembershipMetadata_empty_scope",
                   ConversationMembershipMetadata{
                       ConversationMemberRole::team_member, {}, HistoryPolicy::full_conversation},
                   R"({"role":"team_member","scope":[],"history_policy":"full_conversation"})"),
        round_trip("ConversationMembershipMetadata",
                   ConversationMembershipMetadata{ConversationMemberRole::owner,
                                                  {ConversationScope::read, ConversationScope::write},
                                                  HistoryPolicy::full_conversation},
                   R"({"role":"owner","scope":["read","write"],"history_policy":"full_conversation"})"),
        round_trip(
            "StoreDefinition_without_direction",
            StoreDefinition{StorePlatform::e_bay, "Shop", "https://ebay.example/shop", std::nullopt},
            R"({"platform":"e_bay","name":"Shop","url":"https://ebay.example/shop","direction":null})"),
        round_trip("StoreDefinition", StoreDefinition{StorePlatform::etsy, "Shop", "u", "Vintage mugs"},
                   R"({"platform":"etsy","name":"Shop","url":"u","direction":"Vintage mugs"})"),
        round_trip(
            "StoreServiceAgreement", StoreServiceAgreement{65535, -9223372036854775807 - 1, "Full service"},
            R"({"team_revenue_share_bps":65535,"monthly_fee_minor":-9223372036854775808,"summary":"Full service"})"),
        round_trip(
            "OperationsManagerCandidate", OperationsManagerCandidate{id(U), {3, 9223372036854775807}},
            R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","matching_category_ids":[3,9223372036854775807]})"),
        round_trip("StoreGroup",
                   StoreGroup{7, {StoreGroupKind::orders, "Orders"}, {{id(U), 6000}, {id(M), 4000}}},
                   R"({"id":7,"definition":{"kind":"orders","name":"Orders"},"members":[)"
                   R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","share_bps":6000},)"
                   R"({"user_id":"0190f2a4-7b1c-7d3e-8f40-123456789abc","share_bps":4000}]})"),
        round_trip(
            "MerchantOrderDefinition_bare",
            MerchantOrderDefinition{
                "X-1", at("2024-03-01T08:30:00Z"), std::nullopt, address(), {}, 0, 0, 0, 0, std::nullopt},
            R"({"external_order_id":"X-1","placed_at":"2024-03-01T08:30:00Z","buyer_email":null,)"
            R"("ship_to":{"recipient_name":"Ann Lee","line1":"1 Main St","line2":null,"city":"Springfield",)"
            R"("state_or_region":"IL","postal_code":"62701","country_code":"US"},"lines":[],)"
            R"("shipping_minor":0,"tax_minor":0,"discount_minor":0,"total_minor":0,"note":null})"),
        round_trip(
            "MerchantOrderDefinition",
            MerchantOrderDefinition{"X-2",
                                    at("2024-03-01T08:30:00.000001Z"),
                                    "b@example.com",
                                    address(),
                                    {{"S-1", "Mug", 2, 1250}, {"S-2", "Lid", -3, 0}},
                                    500,
                                    80,
                                    -150,
                                    2930,
                                    "Gift"},
            R"({"external_order_id":"X-2","placed_at":"2024-03-01T08:30:00.000001Z",)"
            R"("buyer_email":"b@example.com","ship_to":{"recipient_name":"Ann Lee","line1":"1 Main St",)"
            R"("line2":null,"city":"Springfield","state_or_region":"IL","postal_code":"62701",)"
            R"("country_code":"US"},"lines":[{"sku":"S-1","name":"Mug","quantity":2,"unit_price_minor":1250},)"
            R"({"sku":"S-2","name":"Lid","quantity":-3,"unit_price_minor":0}],"shipping_minor":500,)"
            R"("tax_minor":80,"discount_minor":-150,"total_minor":2930,"note":"Gift"})"),
        round_trip(
            "SubOrderDefinition",
            SubOrderDefinition{
                41, "Shop", "Ann Lee", "1 Main St, Springfield", {{9, "S-1", "Mug", 2, 700}}, std::nullopt},
            R"({"order_id":41,"store_name":"Shop","recipient_name":"Ann Lee",)"
            R"("recipient_address":"1 Main St, Springfield","lines":[{"supplier_product_id":9,"sku":"S-1",)"
            R"("name":"Mug","quantity":2,"unit_price_minor":700}],"note":null})"),
        round_trip("SupplierProductDefinition",
                   SupplierProductDefinition{3, "Mug", "M-1", std::nullopt, -1, -5, true},
                   R"({"category_id":3,"name":"Mug","sku":"M-1","description":null,"unit_price_minor":-1,)"
                   R"("stock_quantity":-5,"active":true})"),
        round_trip("ProductCategory", ProductCategory{3, {"Mugs", ""}, false, 12},
                   R"({"id":3,"definition":{"name":"Mugs","description":""},"active":false,"revision":12})"),
        round_trip("ErrorResponse", ErrorResponse{"forbidden", ""}, R"({"code":"forbidden","message":""})"),
        round_trip("WindowsAppRelease", WindowsAppRelease{"1.2.0", "https://x/app.exe", "ab"},
                   R"({"version":"1.2.0","download_url":"https://x/app.exe","sha256":"ab"})"),
        round_trip(
            "ProductCategoryChanges", ProductCategoryChanges{{{3, {"Mugs", "d"}, true, 4}}, 4},
            R"({"items":[{"id":3,"definition":{"name":"Mugs","description":"d"},"active":true,"revision":4}],)"
            R"("next_revision":4})"),
        round_trip(
            "ContactInquiry",
            ContactInquiry{1, "Ann", "a@b.c", "+1 555", PreferredContact::phone,
                           BusinessStage::managing_multiple_stores, std::nullopt, at("2024-05-01T12:30:00Z")},
            R"({"id":1,"name":"Ann","email":"a@b.c","phone":"+1 555","preferred_contact":"phone",)"
            R"("business_stage":"managing_multiple_stores","message":null,"created_at":"2024-05-01T12:30:00Z"})"),
    };
}

// Runs the whole table in one test. An `ASSERT` that fails inside a row's check leaves only that
// check, so the loop in `for_each_row` still goes on to the later rows and one run can report
// several broken types.
TEST(Records, WrittenFormIsExactAndReadsBack) {
    // The table is a temporary, but it lives until the end of this full statement, so the
    // reference that `for_each_row` takes stays valid for the whole loop.
    for_each_row(written_forms(), check_round_trip);
}

// ---- what the readers accept and refuse ------------------------------------------

std::vector<ReadCase> plain_enum_cases() {
    return {
        reads<StorePlatform>("Platform_name", R"("e_bay")", R"("e_bay")"),
        reads<StorePlatform>("Platform_escaped_name", R"("e\u005fbay")", R"("e_bay")"),
        reads<StorePlatform>("Platform_one_entry_object", R"({ "shopify" : null })", R"("shopify")"),
        reads<StorePlatform>(
            "Platform_unknown", R"("ebay")",
            "unknown variant `ebay`, expected one of `etsy`, `amazon`, `e_bay`, `shopify` at line 1 "
            "column 6"),
        reads<UserRole>(
            "Role_case_sensitive", R"("Merchant")",
            "unknown variant `Merchant`, expected one of `merchant`, `provider`, `supplier`, `admin` at "
            "line 1 column 10"),
        reads<UserRole>(
            "Role_unknown_key", R"({"Admin":null})",
            "unknown variant `Admin`, expected one of `merchant`, `provider`, `supplier`, `admin` at "
            "line 1 column 8"),
        reads<ConversationScope>("Scope_two_names", R"("owner")",
                                 "unknown variant `owner`, expected `read` or `write` at line 1 column 7"),
        reads<HistoryPolicy>("HistoryPolicy_one_name", R"("none")",
                             "unknown variant `none`, expected `full_conversation` at line 1 column 6"),
        reads<CertificationStatus>("CertificationStatus_pending", R"("pending")", R"("pending")"),
        reads<SubOrderStatus>("SubOrderStatus_pending", R"("pending")", R"("pending")"),
        reads<CertificationStatus>("CertificationStatus_unknown", R"("Reviewing")",
                                   "unknown variant `Reviewing`, expected one of `pending`, `reviewing`, "
                                   "`approved`, `rejected` at line 1 column 11"),
        reads<BusinessStage>("BusinessStage_unknown", R"("x")",
                             "unknown variant `x`, expected one of `planning_first_store`, `selling_online`, "
                             "`managing_multiple_stores` at line 1 column 3"),
        reads<PreferredContact>("PreferredContact_unknown", R"("fax")",
                                "unknown variant `fax`, expected `email` or `phone` at line 1 column 5"),
        reads<StoreGroupKind>(
            "GroupKind_unknown", R"("all")",
            "unknown variant `all`, expected one of `main`, `orders`, `custom` at line 1 column 5"),
        reads<ConversationMemberRole>("MemberRole_supplier", R"("supplier")", R"("supplier")"),
        // The two roads differ on every form but the string and the entry
        // whose value is null.
        reads<StorePlatform>("Platform_entry_holding_empty_object", R"({"shopify":{}})",
                             "invalid type: map, expected unit at line 1 column 11", R"("shopify")"),
        reads<StorePlatform>("Platform_entry_holding_number", R"({"shopify":1})",
                             "invalid type: integer `1`, expected unit at line 1 column 12"),
        reads<StorePlatform>("Platform_empty_object", "{}", "expected value at line 1 column 2",
                             "invalid value: map, expected map with a single key"),
        reads<StorePlatform>("Platform_two_entries", R"({"etsy":null,"amazon":null})",
                             "expected value at line 1 column 13",
                             "invalid value: map, expected map with a single key"),
        reads<StorePlatform>("Platform_null", "null", "expected value at line 1 column 1",
                             "invalid type: null, expected string or map"),
        reads<StorePlatform>("Platform_number", "3", "expected value at line 1 column 1",
                             "invalid type: integer `3`, expected string or map"),
        reads<StorePlatform>("Platform_array", R"(["etsy"])", "expected value at line 1 column 1",
                             "invalid type: sequence, expected string or map"),
    };
}

std::vector<ReadCase> money_and_profile_cases() {
    // The columns show when a fault is noticed. A duplicate is refused at the closing quote of its
    // second key, column 32 in the `Money` row, before its value is read, and a first value of
    // null still counts as seen. A missing member is noticed only at the closing brace, and the
    // first one in declared order is named. Integers must be written as integers: `5.0` and `-0`
    // are refused as floating point. 9223372036854775808 is one above the highest signed 64-bit
    // value and gives `invalid value`, not `invalid type`.
    return {
        reads<Money>("Money_keys_in_any_order", R"({"currency":"USD","amount_minor":1250})",
                     R"({"amount_minor":1250,"currency":"USD"})"),
        reads<Money>("Money_array", R"([1250, "USD"])", R"({"amount_minor":1250,"currency":"USD"})"),
        reads<Money>("Money_unknown_key_skipped",
                     R"({"amount_minor":1,"note":[1,{"x":null}],"currency":"USD"})",
                     R"({"amount_minor":1,"currency":"USD"})"),
        reads<Money>("Money_lowest_amount", R"([-9223372036854775808,""])",
                     R"({"amount_minor":-9223372036854775808,"currency":""})"),
        reads<Money>("Money_duplicate", R"({"amount_minor":1,"amount_minor":2,"currency":"USD"})",
                     "duplicate field `amount_minor` at line 1 column 32"),
        reads<Money>("Money_empty_object", "{}", "missing field `amount_minor` at line 1 column 2"),
        reads<Money>("Money_key_case", R"({"Currency":"USD","amount_minor":1})",
                     "missing field `currency` at line 1 column 35"),
        reads<Money>("Money_short_array", "[1250]",
                     "invalid length 1, expected struct Money with 2 elements at line 1 column 6"),
        reads<Money>("Money_empty_array", "[]",
                     "invalid length 0, expected struct Money with 2 elements at line 1 column 2"),
        reads<Money>("Money_long_array", R"([5, "USD", 7])", "trailing characters at line 1 column 12",
                     "invalid length 3, expected 2 elements in sequence"),
        reads<Money>("Money_fraction", R"({"amount_minor":2.5,"currency":"USD"})",
                     "invalid type: floating point `2.5`, expected i64 at line 1 column 19"),
        reads<Money>("Money_whole_float", R"([5.0,"USD"])",
                     "invalid type: floating point `5.0`, expected i64 at line 1 column 4"),
        reads<Money>("Money_minus_zero", R"([-0,"USD"])",
                     "invalid type: floating point `-0.0`, expected i64 at line 1 column 3"),
        reads<Money>("Money_string_amount", R"({"amount_minor":"12","currency":"USD"})",
                     R"(invalid type: string "12", expected i64 at line 1 column 20)"),
        reads<Money>("Money_boolean_amount", R"([true,"USD"])",
                     "invalid type: boolean `true`, expected i64 at line 1 column 5"),
        reads<Money>("Money_amount_too_wide", R"({"amount_minor":9223372036854775808,"currency":"USD"})",
                     "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 35"),
        reads<Money>("Money_null", "null", "invalid type: null, expected struct Money at line 1 column 4"),
        reads<Money>("Money_number", "7",
                     "invalid type: integer `7`, expected struct Money at line 1 column 1"),
        reads<Money>("Money_currency_null", R"([1,null])",
                     "invalid type: null, expected a string at line 1 column 7"),

        reads<UserProfile>("Profile_without_picture", R"({"email":"a@b.c","display_name":"Ann"})",
                           R"({"display_name":"Ann","email":"a@b.c","avatar_url":null})"),
        reads<UserProfile>("Profile_array_null_picture", R"(["Ann","a@b.c",null])",
                           R"({"display_name":"Ann","email":"a@b.c","avatar_url":null})"),
        reads<UserProfile>(
            "Profile_array_without_picture", R"(["Ann","a@b.c"])",
            "invalid length 2, expected struct UserProfile with 3 elements at line 1 column 15"),
        reads<UserProfile>("Profile_duplicate_after_null", R"({"avatar_url":null,"avatar_url":"x"})",
                           "duplicate field `avatar_url` at line 1 column 31"),
        reads<UserProfile>("Profile_first_missing_named", R"({"avatar_url":"x"})",
                           "missing field `display_name` at line 1 column 18"),
    };
}

// Adds nested enumerations, lists, narrower integers and ids to the record rules. Enumerations
// inside a record accept the same one-entry object as at the top level, so `{"supplier":null}`
// reads as a role and is written back as a plain string. A scope list is kept as it came:
// `["read","read"]` keeps both entries. Lists must be arrays; neither null nor an object stands
// for an empty one, while `[]` is accepted.
std::vector<ReadCase> membership_and_store_cases() {
    // The share is an unsigned 16-bit number: 65535 reads, 65536 and -1 are `invalid value`, and
    // 12.5 is `invalid type`. The reader sets no lower limit of its own, so any tighter range has
    // to be enforced by whoever uses the value. Ids are accepted as bare hex digits, with hyphens,
    // with the `urn:uuid:` prefix or in braces, in either case, and are written back in lower case
    // with hyphens. For a fault inside a nested record the column points into that record: a
    // member without `share_bps` is reported at its own closing brace, column 67, not at the end
    // of the group.
    return {
        reads<ConversationMembershipMetadata>(
            "Membership_object",
            R"({"scope":["read","write"],"history_policy":"full_conversation","role":"owner"})",
            R"({"role":"owner","scope":["read","write"],"history_policy":"full_conversation"})"),
        reads<ConversationMembershipMetadata>(
            "Membership_array_with_entry_forms",
            R"([{"supplier":null},[{"write":null}],"full_conversation"])",
            R"({"role":"supplier","scope":["write"],"history_policy":"full_conversation"})"),
        reads<ConversationMembershipMetadata>(
            "Membership_repeated_scope", R"(["owner",["read","read"],"full_conversation"])",
            R"({"role":"owner","scope":["read","read"],"history_policy":"full_conversation"})"),
        reads<ConversationMembershipMetadata>(
            "Membership_other_policy", R"(["owner",[],"partial"])",
            "unknown variant `partial`, expected `full_conversation` at line 1 column 21"),
        reads<ConversationMembershipMetadata>(
            "Membership_unknown_scope", R"(["owner",["owner"],"full_conversation"])",
            "unknown variant `owner`, expected `read` or `write` at line 1 column 17"),
        reads<ConversationMembershipMetadata>("Membership_missing_policy", R"({"role":"owner","scope":[]})",
                                              "missing field `history_policy` at line 1 column 27"),
        reads<ConversationMembershipMetadata>(
            "Membership_scope_null", R"({"role":"owner","scope":null,"history_policy":"full_conversation"})",
            "invalid type: null, expected a sequence at line 1 column 28"),
        reads<ConversationMembershipMetadata>("Membership_role_number", R"([3,[],"full_conversation"])",
                                              "expected value at line 1 column 2",
                                              "invalid type: integer `3`, expected string or map"),

        reads<StoreDefinition>("Store_keys_in_any_order",
                               R"({"url":"u","status":{"x":[1]},"name":"Shop","platform":"e_bay"})",
                               R"({"platform":"e_bay","name":"Shop","url":"u","direction":null})"),
        reads<StoreDefinition>("Store_array", R"(["shopify","Shop","u","Vintage"])",
                               R"({"platform":"shopify","name":"Shop","url":"u","direction":"Vintage"})"),
        reads<StoreDefinition>(
            "Store_short_array", R"(["etsy","Shop","u"])",
            "invalid length 3, expected struct StoreDefinition with 4 elements at line 1 column 19"),
        reads<StoreDefinition>("Store_long_array", R"(["etsy","Shop","u",null,1])",
                               "trailing characters at line 1 column 25",
                               "invalid length 5, expected 4 elements in sequence"),
        reads<StoreDefinition>(
            "Store_platform_label", R"({"platform":"Etsy","name":"n","url":"u"})",
            "unknown variant `Etsy`, expected one of `etsy`, `amazon`, `e_bay`, `shopify` at line 1 "
            "column 18"),
        reads<StoreDefinition>("Store_first_missing_named", R"({"platform":"etsy"})",
                               "missing field `name` at line 1 column 19"),
        reads<StoreDefinition>("Store_duplicate_after_null", R"({"direction":null,"direction":null})",
                               "duplicate field `direction` at line 1 column 29"),
        reads<StoreDefinition>("Store_direction_number", R"(["etsy","n","u",5])",
                               "invalid type: integer `5`, expected a string at line 1 column 17"),

        reads<StoreServiceAgreement>(
            "Agreement_widest_share",
            R"({"summary":"s","monthly_fee_minor":-5,"team_revenue_share_bps":65535})",
            R"({"team_revenue_share_bps":65535,"monthly_fee_minor":-5,"summary":"s"})"),
        reads<StoreServiceAgreement>("Agreement_share_too_wide", R"([65536,0,"s"])",
                                     "invalid value: integer `65536`, expected u16 at line 1 column 6"),
        reads<StoreServiceAgreement>("Agreement_share_negative", R"([-1,0,"s"])",
                                     "invalid value: integer `-1`, expected u16 at line 1 column 3"),
        reads<StoreServiceAgreement>("Agreement_share_fraction", R"([12.5,0,"s"])",
                                     "invalid type: floating point `12.5`, expected u16 at line 1 column 5"),
        reads<StoreServiceAgreement>("Agreement_fee_fraction", R"([0,1.5,"s"])",
                                     "invalid type: floating point `1.5`, expected i64 at line 1 column 6"),

        reads<OperationsManagerCandidate>(
            "Candidate_digits_only_id",
            R"({"matching_category_ids":[3,-7],"user_id":"67E5504410B1426F9247BB680E5FE0C8"})",
            R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","matching_category_ids":[3,-7]})"),
        reads<OperationsManagerCandidate>(
            "Candidate_urn_and_braced_ids", R"(["urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",[]])",
            R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","matching_category_ids":[]})"),
        reads<OperationsManagerCandidate>(
            "Candidate_braced_id", R"(["{67E55044-10B1-426F-9247-BB680E5FE0C8}",[1]])",
            R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","matching_category_ids":[1]})"),
        reads<OperationsManagerCandidate>(
            "Candidate_id_number", "[5,[]]",
            "invalid type: integer `5`, expected a formatted UUID string at line 1 column 2"),
        reads<OperationsManagerCandidate>("Candidate_id_not_uuid", R"(["abc",[]])",
                                          "UUID parsing failed: invalid length: found 3 at line 1 column 6"),
        reads<OperationsManagerCandidate>(
            "Candidate_category_float", R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",[2.0]])",
            "invalid type: floating point `2.0`, expected i64 at line 1 column 44"),
        reads<OperationsManagerCandidate>("Candidate_category_string",
                                          R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",[1,"2"]])",
                                          R"(invalid type: string "2", expected i64 at line 1 column 46)"),
        reads<OperationsManagerCandidate>("Candidate_missing_list",
                                          R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
                                          "missing field `matching_category_ids` at line 1 column 50"),

        reads<StoreGroup>(
            "Group_forms_mix",
            R"({"members":[{"share_bps":10000,"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8"},)"
            R"(["0190f2a4-7b1c-7d3e-8f40-123456789abc",0]],"definition":["custom","Design"],"id":7})",
            R"({"id":7,"definition":{"kind":"custom","name":"Design"},"members":[)"
            R"({"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","share_bps":10000},)"
            R"({"user_id":"0190f2a4-7b1c-7d3e-8f40-123456789abc","share_bps":0}]})"),
        reads<StoreGroup>("Group_array_no_members", R"([7,{"kind":"main","name":"Main"},[]])",
                          R"({"id":7,"definition":{"kind":"main","name":"Main"},"members":[]})"),
        reads<StoreGroup>(
            "Group_member_number", R"([7,["main","M"],[5]])",
            "invalid type: integer `5`, expected struct StoreGroupMemberShare at line 1 column 18"),
        reads<StoreGroup>("Group_member_missing_share",
                          R"([7,["main","M"],[{"user_id":"67e55044-10b1-426f-9247-bb680e5fe0c8"}]])",
                          "missing field `share_bps` at line 1 column 67"),
        reads<StoreGroup>("Group_members_object", R"([1,["main","x"],{}])",
                          "invalid type: map, expected a sequence at line 1 column 16"),
        reads<StoreGroup>("Group_first_missing_named", R"({"id":1})",
                          "missing field `definition` at line 1 column 8"),
        reads<StoreGroupDefinition>("GroupDefinition_duplicate", R"({"name":"a","name":"a","kind":"main"})",
                                    "duplicate field `name` at line 1 column 18"),
        reads<StoreGroupDefinition>("GroupDefinition_long_array", R"(["main","x",1])",
                                    "trailing characters at line 1 column 13",
                                    "invalid length 3, expected 2 elements in sequence"),
        reads<StoreGroupMemberShare>(
            "MemberShare_short_array", R"(["67e55044-10b1-426f-9247-bb680e5fe0c8"])",
            "invalid length 1, expected struct StoreGroupMemberShare with 2 elements at "
            "line 1 column 40"),
    };
}

// Covers the deepest nesting and the times. A time needs an offset and is written back in UTC, so
// `09:30:00+01:00` becomes `08:30:00Z`; without an offset the text counts as ended too early, and
// month 13 is out of range. Negative quantities, prices, discounts and stock are read as they are.
// `MerchantOrderLine` has no `supplier_product_id`, so there the key is skipped as unknown, while
// in `SubOrderLine` it is the first element of the array form.
std::vector<ReadCase> order_and_product_cases() {
    // In the address row with six strings, leaving out the second line moves "C" into its place
    // and shifts every later value by one. All of them are strings, so no type fails, and only the
    // length, 6 against 7, reveals the mistake. A bad value is reported as soon as it is read,
    // ahead of any missing member: `{"placed_at":5}` complains about the integer, although
    // `external_order_id` is absent too. Booleans take neither 1 nor "true". A category's
    // description may be empty but not null, whereas a supplier product's may be null.
    return {
        reads<OrderShippingAddress>("Address_array_null_line2", R"(["R","L1",null,"C","S","P","US"])",
                                    R"({"recipient_name":"R","line1":"L1","line2":null,"city":"C",)"
                                    R"("state_or_region":"S","postal_code":"P","country_code":"US"})"),
        reads<OrderShippingAddress>(
            "Address_six_strings", R"(["R","L1","C","S","P","US"])",
            "invalid length 6, expected struct OrderShippingAddress with 7 elements at line "
            "1 column 27"),
        reads<OrderShippingAddress>("Address_duplicate_after_null", R"({"line2":null,"line2":"x"})",
                                    "duplicate field `line2` at line 1 column 21"),
        reads<MerchantOrderLine>(
            "OrderLine_unknown_product_id",
            R"({"supplier_product_id":9,"sku":"S","name":"N","quantity":-3,"unit_price_minor":0})",
            R"({"sku":"S","name":"N","quantity":-3,"unit_price_minor":0})"),
        reads<MerchantOrderDefinition>(
            "Order_array_with_nested_arrays",
            R"(["X-1","2024-03-01T09:30:00+01:00",null,["R","L1",null,"C","S","P","US"],[["S","N",2,150]],0,0,-150,150,null])",
            R"({"external_order_id":"X-1","placed_at":"2024-03-01T08:30:00Z","buyer_email":null,"ship_to":)"
            R"({"recipient_name":"R","line1":"L1","line2":null,"city":"C","state_or_region":"S","postal_code":"P",)"
            R"("country_code":"US"},"lines":[{"sku":"S","name":"N","quantity":2,"unit_price_minor":150}],)"
            R"("shipping_minor":0,"tax_minor":0,"discount_minor":-150,"total_minor":150,"note":null})"),
        reads<MerchantOrderDefinition>(
            "Order_nine_elements",
            R"(["X","2024-03-01T09:30:00Z",null,["R","L1",null,"C","S","P","US"],[],0,0,0,0])",
            "invalid length 9, expected struct MerchantOrderDefinition with 10 elements at line 1 column 77"),
        reads<MerchantOrderDefinition>("Order_first_missing_named", R"({"external_order_id":"X"})",
                                       "missing field `placed_at` at line 1 column 25"),
        reads<MerchantOrderDefinition>("Order_time_without_offset", R"({"placed_at":"2024-05-01T12:30:00"})",
                                       "premature end of input at line 1 column 34"),
        reads<MerchantOrderDefinition>("Order_time_month_13", R"({"placed_at":"2024-13-01T12:30:00Z"})",
                                       "input is out of range at line 1 column 35"),
        reads<MerchantOrderDefinition>(
            "Order_time_number", R"({"placed_at":5})",
            "invalid type: integer `5`, expected an RFC 3339 formatted date and time "
            "string at line 1 column 14"),
        reads<MerchantOrderDefinition>("Order_lines_object", R"({"lines":{}})",
                                       "invalid type: map, expected a sequence at line 1 column 9"),
        reads<MerchantOrderDefinition>(
            "Order_line_number", R"({"lines":[{"sku":"a","name":"b","quantity":1,"unit_price_minor":1},5]})",
            "invalid type: integer `5`, expected struct MerchantOrderLine at line 1 column 68"),

        reads<SubOrderDefinition>(
            "SubOrder_array", R"([1,"Shop","R","1 Main St",[[9,"S","N",0,-1]],null])",
            R"({"order_id":1,"store_name":"Shop","recipient_name":"R","recipient_address":)"
            R"("1 Main St","lines":[{"supplier_product_id":9,"sku":"S","name":"N","quantity":0,)"
            R"("unit_price_minor":-1}],"note":null})"),
        reads<SubOrderDefinition>("SubOrder_address_record", R"({"recipient_address":{}})",
                                  "invalid type: map, expected a string at line 1 column 21"),
        reads<SubOrderDefinition>("SubOrder_empty_object", "{}",
                                  "missing field `order_id` at line 1 column 2"),
        reads<SubOrderLine>(
            "SubOrderLine_short_array", R"([9,"S","N",0])",
            "invalid length 4, expected struct SubOrderLine with 5 elements at line 1 column 13"),

        reads<SupplierProductDefinition>("Product_array", R"([3,"Mug","M-1",null,1299,-5,true])",
                                         R"({"category_id":3,"name":"Mug","sku":"M-1","description":null,)"
                                         R"("unit_price_minor":1299,"stock_quantity":-5,"active":true})"),
        reads<SupplierProductDefinition>(
            "Product_six_elements", R"([3,"Mug","M-1",null,1299,-5])",
            "invalid length 6, expected struct SupplierProductDefinition with 7 elements "
            "at line 1 column 28"),
        reads<SupplierProductDefinition>("Product_active_number", R"({"active":1})",
                                         "invalid type: integer `1`, expected a boolean at line 1 column 11"),
        reads<SupplierProductDefinition>(
            "Product_active_string", R"({"active":"true"})",
            R"(invalid type: string "true", expected a boolean at line 1 column 16)"),
        reads<SupplierProductDefinition>("Product_first_missing_named", R"({"sku":"s","name":"n"})",
                                         "missing field `category_id` at line 1 column 22"),

        reads<ProductCategory>(
            "Category_object",
            R"({"revision":12,"active":true,"definition":{"description":"","name":"Mugs"},"id":3})",
            R"({"id":3,"definition":{"name":"Mugs","description":""},"active":true,"revision":12})"),
        reads<ProductCategory>("Category_definition_without_description",
                               R"({"id":3,"definition":{"name":"Mugs"},"active":true,"revision":12})",
                               "missing field `description` at line 1 column 36"),
        reads<ProductCategoryDefinition>("CategoryDefinition_description_null", R"(["Mugs",null])",
                                         "invalid type: null, expected a string at line 1 column 12"),
        reads<ProductCategoryDefinition>("CategoryDefinition_long_array", R"(["a","b","c"])",
                                         "trailing characters at line 1 column 10",
                                         "invalid length 3, expected 2 elements in sequence"),
    };
}

// Covers the records that answer a request, with object and array forms mixed within one input: in
// the changes row an item is an array whose definition is another array, and both are written back
// as objects. Null shows how enumerations and records differ. As a whole `AuthResponse` it is an
// `invalid type` on both roads, noticed after the word, at column 4. In the place of the role the
// first road says `expected value` at the first letter, column 29, and the second road names the
// types it would have taken.
std::vector<ReadCase> reply_cases() {
    // An array that is too long is the other place where the roads part. The first road reads the
    // eight members of an inquiry, then meets a ninth value and reports `trailing characters` at
    // column 70; the second road reports the full length, 9. An array that is too short gives the
    // same message on both. In the last inquiry row `phone` is absent as well as `email`, but only
    // `email` is named, since an optional member is never missing. An offset of `+02:00` turns
    // 14:30 into 12:30 UTC.
    return {
        reads<ErrorResponse>("Error_keys_in_any_order", R"({"message":"","code":"x"})",
                             R"({"code":"x","message":""})"),
        reads<ErrorResponse>("Error_array", R"(["c","m"])", R"({"code":"c","message":"m"})"),
        reads<ErrorResponse>("Error_code_number", R"({"code":404,"message":"m"})",
                             "invalid type: integer `404`, expected a string at line 1 column 11"),
        reads<ErrorResponse>("Error_missing_code", R"({"message":"m"})",
                             "missing field `code` at line 1 column 15"),
        reads<ErrorResponse>("Error_message_null", R"({"code":"c","message":null})",
                             "invalid type: null, expected a string at line 1 column 26"),
        reads<WindowsAppRelease>(
            "Release_extra_key",
            R"({"version":"1.2.0","download_url":"http://x","sha256":"abc","notes":{"a":[1]}})",
            R"({"version":"1.2.0","download_url":"http://x","sha256":"abc"})"),
        reads<WindowsAppRelease>("Release_missing_digest", R"({"version":"1","download_url":"u"})",
                                 "missing field `sha256` at line 1 column 34"),
        reads<AuthResponse>(
            "Auth_other_order_and_offset",
            R"({"user_id":1,"role":"supplier","expires_at":"2024-05-01T14:30:00+02:00","token":"t"})",
            R"({"token":"t","expires_at":"2024-05-01T12:30:00Z","role":"supplier"})"),
        reads<AuthResponse>("Auth_array", R"(["t","2024-05-01T12:30:00Z","admin"])",
                            R"({"token":"t","expires_at":"2024-05-01T12:30:00Z","role":"admin"})"),
        reads<AuthResponse>(
            "Auth_short_array", R"(["t","2024-05-01T12:30:00Z"])",
            "invalid length 2, expected struct AuthResponse with 3 elements at line 1 column 28"),
        reads<AuthResponse>("Auth_duplicate_role", R"({"role":"admin","role":"admin"})",
                            "duplicate field `role` at line 1 column 22"),
        reads<AuthResponse>("Auth_role_null", R"(["t","2024-05-01T12:30:00Z",null])",
                            "expected value at line 1 column 29",
                            "invalid type: null, expected string or map"),
        reads<AuthResponse>("Auth_null", "null",
                            "invalid type: null, expected struct AuthResponse at line 1 column 4"),
        reads<ProductCategoryChanges>(
            "CategoryChanges_mixed_forms", R"({"next_revision":4,"items":[[3,["Mugs",""],false,4]]})",
            R"({"items":[{"id":3,"definition":{"name":"Mugs","description":""},"active":false,)"
            R"("revision":4}],"next_revision":4})"),
        reads<ProductCategoryChanges>("CategoryChanges_bad_item", R"({"items":[{"id":1}],"next_revision":2})",
                                      "missing field `definition` at line 1 column 18"),
        reads<ContactInquiry>(
            "Inquiry_array_without_options",
            R"([1,"Ann","a@b.c",null,"phone","selling_online",null,"2024-05-01T12:30:00Z"])",
            R"({"id":1,"name":"Ann","email":"a@b.c","phone":null,"preferred_contact":"phone",)"
            R"("business_stage":"selling_online","message":null,"created_at":"2024-05-01T12:30:00Z"})"),
        reads<ContactInquiry>(
            "Inquiry_seven_elements", R"([1,"Ann","a@b.c",null,"phone","selling_online",null])",
            "invalid length 7, expected struct ContactInquiry with 8 elements at line 1 column 52"),
        reads<ContactInquiry>("Inquiry_nine_elements",
                              R"([1,"A","e",null,"email","selling_online",null,"2024-05-01T12:30:00Z",0])",
                              "trailing characters at line 1 column 70",
                              "invalid length 9, expected 8 elements in sequence"),
        reads<ContactInquiry>("Inquiry_phone_twice_null", R"({"phone":null,"phone":null})",
                              "duplicate field `phone` at line 1 column 21"),
        reads<ContactInquiry>(
            "Inquiry_first_missing_named",
            R"({"id":1,"name":"n","preferred_contact":"email","business_stage":"selling_online"})",
            "missing field `email` at line 1 column 81"),
    };
}

// Enumerations have their own table because this is where the roads disagree most: an empty
// object, two entries, null, a number and an array each give two different errors, and
// `{"shopify":{}}` is refused by one road and read by the other.
TEST(Records, PlainEnumerationsReadOnBothRoads) {
    for_each_row(plain_enum_cases(), expect_both_roads);
}
// If these rows fail together with the later tables, look first at the reading rules that records
// share, since `Money` and `UserProfile` contain no records, lists or enumerations.
TEST(Records, MoneyAndProfilesReadOnBothRoads) {
    for_each_row(money_and_profile_cases(), expect_both_roads);
}
// Each row is checked on both roads, so a change to one reader that leaves the other behind shows
// up here even when both still accept the same input.
TEST(Records, MembershipsAndStoresReadOnBothRoads) {
    for_each_row(membership_and_store_cases(), expect_both_roads);
}
// The rows compare the error texts word for word, including the type's name, so renaming one of
// these records, or adding a member to it, changes the expected texts too.
TEST(Records, OrdersAndProductsReadOnBothRoads) {
    for_each_row(order_and_product_cases(), expect_both_roads);
}
// A new reply type needs its rows in `reply_cases` as well as one in `written_forms`, because this
// test looks at reading and the first one starts from a value.
TEST(Records, RepliesReadOnBothRoads) {
    for_each_row(reply_cases(), expect_both_roads);
}

// ---- equality and the zero balances -------------------------------------------------

TEST(Equality, ComparesEveryFieldInOrder) {
    // The value that the next three checks compare against. Each unequal one changes exactly one
    // member, so a comparison that skipped that member would fail its line.
    UserProfile const ann{"Ann", "ann@example.com", std::nullopt};
    // The extra parentheses around the braced value are needed: the preprocessor splits macro
    // arguments at commas inside braces, but not at commas inside parentheses.
    EXPECT_EQ(ann, (UserProfile{"Ann", "ann@example.com", std::nullopt}));
    // Only the last member differs, absent on one side and set on the other, so an empty optional
    // must not compare equal to one with a value.
    EXPECT_NE(ann, (UserProfile{"Ann", "ann@example.com", "https://x/a.png"}));
    // Only the case of one letter in the first member differs; names compare exactly, without
    // folding case.
    EXPECT_NE(ann, (UserProfile{"ann", "ann@example.com", std::nullopt}));

    // Both members have the same share, 5000, and differ only in their id. After the swap below,
    // the ids alone can tell the two groups apart, so the check also proves that the id of a
    // nested member takes part in the comparison.
    StoreGroup const group{1, {StoreGroupKind::custom, "Team"}, {{id(U), 5000}, {id(M), 5000}}};
    // A copy, so that the swap leaves `group` as it was and the two can be compared.
    StoreGroup reordered = group;
    // Needs both members to be present; with fewer than two, indexing the list here would be
    // undefined behaviour.
    std::swap(reordered.members[0], reordered.members[1]);
    // The same members in another order make a different group. Code that wants to compare groups
    // as sets has to sort the members first.
    EXPECT_NE(group, reordered);

    using enum ConversationScope;
    // The empty braces give the policy its zero value. That is `full_conversation`, as the table
    // of variants shows by expecting that name at position 0. The scopes can be written bare
    // because of the `using enum` above.
    ConversationMembershipMetadata const member{ConversationMemberRole::owner, {read, write}, {}};
    // Built separately from the same parts, so the lists are compared by their contents and not by
    // where they are stored.
    EXPECT_EQ(member, (ConversationMembershipMetadata{ConversationMemberRole::owner, {read, write}, {}}));
    // Only the order of the scopes differs. Together with the readers keeping repeated entries,
    // this makes the scope an ordered list, not a set: `{read, write}` and `{write, read}` grant
    // the same names but are unequal.
    EXPECT_NE(member, (ConversationMembershipMetadata{ConversationMemberRole::owner, {write, read}, {}}));
}

// Zero still needs a currency: the check compares whole `Money` values, so a figure of 0 with an
// empty or different currency fails just as a nonzero amount does.
TEST(ZeroBalances, AreZeroInTheGivenCurrency) {
    // The currency is passed in, and all three figures have to carry it; `USD` here is only the
    // example.
    auto const zero = zero_money_balances("USD");
    // The braces make a list of copies that lives as long as the loop, which works because the
    // three figures have the same type. The list is written by hand, so a figure added to the
    // balances later is not checked until it is named here. A failure prints the values but
    // doesn't say which of the three it was.
    for (Money const& figure : {zero.balance, zero.frozen_amount, zero.credit_limit})
        EXPECT_EQ(figure, (Money{0, "USD"}));
}

} // namespace
} // namespace storvane::domain::testing
