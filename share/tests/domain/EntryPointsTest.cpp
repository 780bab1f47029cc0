// The entry points that read a whole reply body or column text, and the
// column writers whose text they read back.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Roads.h"
#include "domain/Payloads.h"

namespace storvane::domain::testing {
namespace {

// One call of an entry point with the text it should lead to. Success and failure share the one
// expected string, so a row needs no flag to tell them apart, and a value where an error was
// expected shows up as a plain difference of text.
struct EntryCase {
    std::string name;
    // The entry points return different types; hiding them behind a function from text to text is
    // what lets them stand in one table.
    std::function<std::string(std::string_view)> parse;
    // May hold the marks $M and $U, which entry_cases() replaces by real ids before the row is
    // run.
    std::string input;
    std::string expected; // the value written back, or the error text
};

// Wraps an entry point so that its outcome reads as text.
template <class T>
std::function<std::string(std::string_view)> entry(json::Result<T> (*parse)(std::string_view)) {
    // T is deduced from the function pointer, so a row names only the entry point. The pointer is
    // copied into the closure, which therefore depends on nothing local to this call.
    return [parse](std::string_view input) { return outcome(parse(input)); };
}

// The brackets balance, so deep_array(2) is "[[]]". The parentheses pick the string constructor
// that takes a count and a character; braces would make a two-character string. The depth must not
// be negative, as it converts to an unsigned size.
std::string deep_array(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::vector<EntryCase> entry_cases_without_ids() {
    // This text is 26 characters long, which explains the positions in the rows that append to it:
    // a second value or a form feed is met at column 27, and the x behind one blank at column 28.
    std::string const error = R"({"code":"c","message":"m"})";
    // Already in the order and form of the writer, so it serves as input and as expected output.
    // The last row drops its opening brace with substr(1) and puts an unknown field x, nested 1000
    // arrays deep, in front of the other fields; the expected result is this text unchanged.
    std::string const store = R"({"platform":"etsy","name":"n","url":"u","direction":null})";
    return {
        // Each entry reads its own type.
        {"ErrorResponse", entry(parse_error_response), error, error},
        {"WindowsAppRelease", entry(parse_windows_app_release), R"(["1.0.1","https://x/a.exe","ab"])",
         R"({"version":"1.0.1","download_url":"https://x/a.exe","sha256":"ab"})"},
        {"AuthResponse", entry(parse_auth_response),
         R"({"token":"t","expires_at":"2024-05-01T12:30:00Z","role":"provider"})",
         R"({"token":"t","expires_at":"2024-05-01T12:30:00Z","role":"provider"})"},
        {"ProductCategoryChanges", entry(parse_product_category_changes), R"({"items":[],"next_revision":0})",
         R"({"items":[],"next_revision":0})"},
        {"UserProfile", entry(parse_user_profile), R"({"display_name":"A","email":"e"})",
         R"({"display_name":"A","email":"e","avatar_url":null})"},
        {"ContactInquiries_empty", entry(parse_contact_inquiry_list), "[]", "[]"},
        {"ContactInquiries_one_bad", entry(parse_contact_inquiry_list), R"([{"id":1}])",
         "missing field `name` at line 1 column 9"},
        {"ProfileColumn", entry(parse_user_profile_column), R"(["A","e","https://x/a.png"])",
         R"({"display_name":"A","email":"e","avatar_url":"https://x/a.png"})"},
        {"MetadataColumn", entry(parse_membership_metadata_column),
         R"(["contact",["read"],"full_conversation"])",
         R"({"role":"contact","scope":["read"],"history_policy":"full_conversation"})"},
        {"StoreDefinitionColumn", entry(parse_store_definition_column), store, store},
        {"IdListColumn", entry(parse_id_list_column), "[3,-1,9223372036854775807]",
         "[3,-1,9223372036854775807]"},
        {"IdListColumn_default", entry(parse_id_list_column), "[]", "[]"},
        {"IdListColumn_float", entry(parse_id_list_column), "[1,2.5]",
         "invalid type: floating point `2.5`, expected i64 at line 1 column 6"},
        {"StoreGroupColumn", entry(parse_store_group_column), R"([1,["main","Main"],[]])",
         R"({"id":1,"definition":{"kind":"main","name":"Main"},"members":[]})"},
        {"StoreGroupColumn_trailing_text", entry(parse_store_group_column), R"([1,["main","Main"],[]] x)",
         "trailing characters at line 1 column 24"},
        {"ProductCategoryColumn", entry(parse_product_category_column), R"([1,["n","d"],true,2])",
         R"({"id":1,"definition":{"name":"n","description":"d"},"active":true,"revision":2})"},
        {"SubOrderDefinitionColumn", entry(parse_sub_order_definition_column), R"([1,"s","r","a",[],"n"])",
         R"({"order_id":1,"store_name":"s","recipient_name":"r","recipient_address":"a","lines":[],"note":"n"})"},
        {"SupplierProductDefinitionColumn", entry(parse_supplier_product_definition_column),
         R"([1,"n","s","d",2,3,false])",
         R"({"category_id":1,"name":"n","sku":"s","description":"d","unit_price_minor":2,"stock_quantity":3,)"
         R"("active":false})"},

        {"MessageSyncResponse", entry(parse_message_sync_response),
         R"({"items":[[1,"$M",2,null,{"data":{"text":"t"},"type":"conversation_text_sent"},"2024-05-01T12:30:00Z"]],)"
         R"("next_inbox_id":1,"has_more":false,"server_time":"2024-05-01T12:30:00Z"})",
         R"({"items":[{"inbox_id":1,"id":"$M","conversation_id":2,"author_user_id":null,"content":)"
         R"({"type":"conversation_text_sent","data":{"text":"t"}},"created_at":"2024-05-01T12:30:00Z"}],)"
         R"("next_inbox_id":1,"has_more":false,"server_time":"2024-05-01T12:30:00Z"})"},
        {"MessageSyncResponse_bad_content", entry(parse_message_sync_response),
         R"({"items":[[1,"$M",2,null,{"type":"bill_created"},"2024-05-01T12:30:00Z"]]})",
         "missing field `data` at line 1 column 82"},
        {"ProviderCertificationList", entry(parse_provider_certification_list),
         R"([[1,2,"$U",["A","e",null],[{"type":"customer_service"},3,"s",null],"approved","2024-05-01T12:30:00Z",false]])",
         R"([{"certification_id":1,"conversation_id":2,"applicant_id":"$U","applicant":{"display_name":"A",)"
         R"("email":"e","avatar_url":null},"application":{"qualification":{"type":"customer_service"},)"
         R"("experience_years":3,"experience_summary":"s","supporting_materials":null},"status":"approved",)"
         R"("submitted_at":"2024-05-01T12:30:00Z","assigned_to_current_admin":false}])"},
        {"ProviderCertificationList_applicant_without_email", entry(parse_provider_certification_list),
         R"([{"applicant":{"display_name":"A"}}])", "missing field `email` at line 1 column 34"},
        {"VisibleMessageColumn", entry(parse_visible_message_column),
         R"({"inbox_id":1,"id":"$M","conversation_id":2,"author_user_id":"$U","content":{"type":"conversation_closed"},)"
         R"("created_at":"2024-05-01T12:30:00Z"})",
         R"({"inbox_id":1,"id":"$M","conversation_id":2,"author_user_id":"$U","content":{"type":"conversation_closed"},)"
         R"("created_at":"2024-05-01T12:30:00Z"})"},
        {"SubjectColumn", entry(parse_conversation_subject_column),
         R"({"type":"store_orders","store_id":42})", R"({"type":"store_orders","store_id":42})"},
        {"SubjectColumn_payload_error_without_position", entry(parse_conversation_subject_column),
         R"({"type":"store_config"})", "missing field `store_id`"},
        {"SubjectColumn_unknown_tag_with_position", entry(parse_conversation_subject_column),
         R"({"type":"store"})",
         "unknown variant `store`, expected one of `user_config`, `user_notifications`, `user_bills`, "
         "`supplier_products`, `notification_broadcast`, `event_broadcast`, `provider_contact`, "
         "`build_store`, "
         "`store_config`, `store_default`, `store_orders`, `store_listings`, `store_tasks`, "
         "`provider_certification`, `sub_order` at line 1 column 15"},
        {"ContextColumn", entry(parse_conversation_context_column), R"({"active_interactions":[]})",
         R"({"active_interactions":[]})"},
        {"NotificationColumn", entry(parse_notification_column), R"(["user_disabled",{"reason":"r"}] )",
         R"({"type":"user_disabled","data":{"reason":"r"}})"},
        {"NotificationColumn_trailing_text", entry(parse_notification_column), R"({"type":"welcome"}{})",
         "trailing characters at line 1 column 19"},
        {"BillColumn", entry(parse_bill_projection_column),
         R"({"history":[],"created_at":"2024-05-01T12:30:00Z","created_message_id":"$M","category":["task",3],"bill_id":5})",
         R"({"bill_id":5,"category":{"type":"task","task_id":3},"created_message_id":"$M",)"
         R"("created_at":"2024-05-01T12:30:00Z","history":[]})"},
        {"BillColumn_first_missing", entry(parse_bill_projection_column), R"({"bill_id":5})",
         "missing field `category` at line 1 column 13"},
        {"StatusDetailColumn", entry(parse_sub_order_status_detail_column), R"({"type":"none"})",
         R"({"type":"none"})"},

        // What every entry does with the document around the value.
        {"Empty_input", entry(parse_error_response), "", "EOF while parsing a value at line 1 column 0"},
        {"Blank_input", entry(parse_error_response), "\n", "EOF while parsing a value at line 2 column 0"},
        {"Blanks_after_value", entry(parse_error_response), error + " \t\r\n ", error},
        {"Letter_after_value", entry(parse_error_response), error + " x",
         "trailing characters at line 1 column 28"},
        {"Second_value", entry(parse_error_response), error + error,
         "trailing characters at line 1 column 27"},
        {"Form_feed_is_no_blank", entry(parse_error_response), error + "\f",
         "trailing characters at line 1 column 27"},
        {"Invalid_utf8_in_value", entry(parse_error_response), "{\"code\":\"c\",\"message\":\"\xff\"}",
         "invalid unicode code point at line 1 column 25"},
        {"Invalid_utf8_in_skipped_value", entry(parse_error_response),
         "{\"code\":\"c\",\"x\":\"\xff\",\"message\":\"m\"}", error},
        {"Raw_tab_in_string", entry(parse_error_response), "{\"code\":\"\t\",\"message\":\"m\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
        // Escape faults, in a reply body and in a column text alike.
        {"Escape_without_hex_digits", entry(parse_error_response), R"({"code":"\u12x4","message":"m"})",
         "invalid escape at line 1 column 14"},
        {"Escape_without_hex_digits_column", entry(parse_user_profile_column), R"(["\u12x4","e",null])",
         "invalid escape at line 1 column 7"},
        {"Trailing_surrogate_alone", entry(parse_error_response), R"({"code":"\uDC00","message":"m"})",
         "lone leading surrogate in hex escape at line 1 column 15"},
        {"Leading_surrogate_then_other_escape_column", entry(parse_user_profile_column),
         R"(["\uD800\u0041","e",null])", "lone leading surrogate in hex escape at line 1 column 14"},
        {"Leading_surrogate_alone", entry(parse_error_response), R"({"code":"\uD800","message":"m"})",
         "unexpected end of hex escape at line 1 column 16"},
        {"Leading_surrogate_alone_column", entry(parse_user_profile_column), R"(["\uD800x","e",null])",
         "unexpected end of hex escape at line 1 column 9"},
        {"Escape_cut_by_the_end", entry(parse_error_response), R"({"code":"\uD800\u"})",
         "EOF while parsing a string at line 1 column 19"},
        {"Escape_cut_by_the_end_column", entry(parse_user_profile_column), R"(["\u1"])",
         "EOF while parsing a string at line 1 column 7"},
        {"Surrogate_alone_in_skipped_value", entry(parse_error_response),
         R"({"code":"c","x":"\uDC00","message":"m"})", error},
        {"Escape_without_hex_digits_in_skipped_value", entry(parse_error_response),
         R"({"code":"c","x":"\u12x4","message":"m"})", "invalid escape at line 1 column 22"},
        {"Deep_unknown_value_skipped", entry(parse_store_definition_column),
         R"({"x":)" + deep_array(1000) + "," + store.substr(1), store},
    };
}

// Both texts of a row are rewritten here, so the table can stay readable with short marks in place
// of whole ids.
std::vector<EntryCase> entry_cases() {
    auto cases = entry_cases_without_ids();
    // The reference is needed, since a plain `auto` would fill in the ids on copies and leave the
    // marks in the rows.
    for (auto& c : cases) {
        // Error columns refer to the text after this step. In MessageSyncResponse_bad_content the
        // closing brace of the content is at column 48 as written; the 36 characters of the id in
        // place of the two of $M move it by 34, to the expected 82.
        c.input = with_ids(c.input);
        // The expected text needs the same ids, because a value that was read is written back with
        // its id in full.
        c.expected = with_ids(c.expected);
    }
    return cases;
}

// The string rows separate kept values from skipped ones. A byte that is not UTF-8 or a lone
// surrogate is refused in a field that is kept but passes in an unknown field, while an escape
// with a wrong hex digit is refused in both, at the column of that digit: 14 in `code`, 22 in the
// skipped `x`. A missing payload field of a conversation subject comes without a position, whereas
// an unknown tag has one, at the end of the tag's string.
TEST(EntryPoints, ReadOneWholeDocument) {
    for_each_row(entry_cases(), [](EntryCase const& c) { EXPECT_EQ(c.parse(c.input), c.expected); });
}

// The column writers give the compact text that the column entries read back.
TEST(ColumnWriters, WriteWhatTheEntriesRead) {
    // No avatar is set, so the exact text below also pins that an absent value is written as null
    // and its field is not left out.
    UserProfile const profile{"Ann", "a@b.c", std::nullopt};
    EXPECT_EQ(user_profile_to_json(profile), R"({"display_name":"Ann","email":"a@b.c","avatar_url":null})");
    // The text check fixes the form and this one the way back: what the writer gives must yield an
    // equal value in the column entry.
    EXPECT_EQ(parse_user_profile_column(user_profile_to_json(profile)), profile);

    EXPECT_EQ(category_ids_to_json({}), "[]");
    // The ids come out in the order given, without blanks, and keep their sign.
    EXPECT_EQ(category_ids_to_json({4, -2}), "[4,-2]");

    // One member and a kind other than the `main` of the table. Only the round trip is checked, so
    // this case does not pin the text itself.
    StoreGroup const group{2, {StoreGroupKind::custom, "Ops"}, {{id(U), 100}}};
    EXPECT_EQ(parse_store_group_column(store_group_to_json(group)), group);

    // Equal values give identical text: the store finds a conversation by
    // comparing its stored subject text with a freshly written one.
    ConversationSubject const subject = conversation_subject::StoreOrders{42};
    // The second argument is a copy made on the spot, so the text can depend only on the value and
    // not on which object holds it.
    EXPECT_EQ(conversation_subject_to_json(subject),
              conversation_subject_to_json(ConversationSubject(subject)));
    // Pins the order of the fields and that the store id stands beside the type, not inside a
    // `data` object. A change here would stop new texts from matching those already stored.
    EXPECT_EQ(conversation_subject_to_json(subject), R"({"type":"store_orders","store_id":42})");
    // A context without interactions still names its list, as an empty array.
    EXPECT_EQ(conversation_context_to_json({}), R"({"active_interactions":[]})");
    // A kind without a payload is written as its type alone, with no `data` field.
    EXPECT_EQ(notification_to_json(notification::Welcome{}), R"({"type":"welcome"})");
    EXPECT_EQ(sub_order_status_detail_to_json(sub_order_status_detail::None{}), R"({"type":"none"})");
    // The category is itself a tagged value, so the round trip covers one variant inside another
    // record, along with an id, a time and an empty history.
    BillProjection const bill{5, bill_category::Task{3}, id(M), at("2024-05-01T12:30:00Z"), {}};
    EXPECT_EQ(parse_bill_projection_column(bill_projection_to_json(bill)), bill);

    // One string serves all the writers below. Emptying it before each further use makes every
    // check cover the text of one writer alone.
    std::string body;
    write_outgoing_message(body, {id(M), client_message_content::SendConversationText{"hi"}});
    // with_ids() has to put in the same id that id(M) gave the message, or the two texts could not
    // agree.
    EXPECT_EQ(body,
              with_ids(R"({"id":"$M","content":{"type":"send_conversation_text","data":{"text":"hi"}}})"));
    body.clear();
    // No author and a content without payload: the two optional parts of a message are absent, and
    // the column entry must read both back as absent.
    VisibleMessage const message{
        1, id(M), 2, std::nullopt, message_content::StoreActivated{}, at("2024-05-01T12:30:00Z")};
    write_visible_message(body, message);
    // Equality covers all fields at once, including the creation time, which has passed through
    // text on the way.
    EXPECT_EQ(parse_visible_message_column(body), message);
    body.clear();
    write_login_request(body, {"a@b.c", "pw"});
    // Exact text instead of a round trip, as this test reads no login or registration request
    // back.
    EXPECT_EQ(body, R"({"email":"a@b.c","password":"pw"})");
    body.clear();
    write_register_request(body, {"a@b.c", "pw", UserRole::provider, "Ann"});
    // The role is written by its name as a string and stands between password and name, the order
    // in which the initializer above gives the fields.
    EXPECT_EQ(body, R"({"email":"a@b.c","password":"pw","role":"provider","name":"Ann"})");
}

} // namespace
} // namespace storvane::domain::testing
