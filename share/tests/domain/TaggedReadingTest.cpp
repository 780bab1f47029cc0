// What the readers of tagged enumerations accept and refuse, form by form and
// road by road: straight from the text (with the "type"-first and the
// "data"-first orders) and from a tree, with the exact texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Roads.h"
#include "domain/Bill.h"
#include "domain/ConversationInteraction.h"
#include "domain/ConversationSubject.h"
#include "domain/Notification.h"
#include "domain/ProviderQualification.h"
#include "domain/Replies.h"
#include "domain/SubOrder.h"
#include "domain/VisibleMessage.h"

namespace storvane::domain::testing {
namespace {

// Tables of JSON texts, each with the exact outcome expected from reading it: either the value
// written back as JSON or the full error text. Each table is built by its own function, and the
// matching test hands it to for_each_row together with expect_both_roads. One expected text serves
// both roads, and a row carries a second one where the tree road ends differently from the text
// road. The last test stands apart: it builds no rows and checks one long error through the tree
// road alone.
std::string const notification_tags =
    "`welcome`, `funds_action_required`, `order_mapping_requires_attention`, "
    "`conversation_access_lost`, `user_disabled`, `certification_result_available`, "
    "`store_action_required`";

// Builds arrays nested to the given depth with nothing inside the innermost one: nested(2) gives
// "[[]]", and nested(0) gives an empty text, which is no JSON value. Depth has to be non-negative,
// since a negative int turns into a huge length and the string constructor throws.
std::string nested(int depth) {
    // Round brackets pick the constructor taking a count and a character. With braces the compiler
    // would prefer the list of characters and treat depth as one of them. The opening brackets
    // come first in one run, so the n-th of them sits n columns after whatever text precedes the
    // call, which is how the columns in nesting_cases are worked out.
    return std::string(depth, '[') + std::string(depth, ']');
}

// Rows for enumerations written as a tag under "type" and a payload under "data", or as an array
// of the two. What a tag may look like depends on where it stands. Under "type" a one-entry object
// such as {"welcome":null} is read, while the same object as the first array element is refused. A
// number works the other way round: a tree takes 4 as the first array element and reads
// `user_disabled`, but refuses 5 under "type". The text road takes a number in neither place.
std::vector<ReadCase> adjacent_cases() {
    // Columns show when an error was found. With the tag first, the payload is judged as it is
    // met: in {"type":"welcome","data":{}} the error is at column 25, just before the inner brace.
    // With "data" first, the payload has to be held until the tag is known, so the same mistake is
    // reported at column 28, the end of the object. A wrong scalar is consumed before it is
    // refused, so the 5 after "data" in Payload_integer counts and gives column 32. A repeated key
    // is reported right after the key, before its value is read.
    return {
        // The unit kind: "data" absent or null, in either order.
        reads<Notification>("Unit_without_data", R"({"type":"welcome"})", R"({"type":"welcome"})"),
        reads<Notification>("Unit_data_null", R"({"type":"welcome","data":null})", R"({"type":"welcome"})"),
        reads<Notification>("Unit_data_first", R"({"data":null,"type":"welcome"})", R"({"type":"welcome"})"),
        reads<Notification>(
            "Unit_carrying_content", R"({"type":"welcome","data":{}})",
            "invalid type: map, expected unit variant Notification::Welcome at line 1 column 25"),
        reads<Notification>(
            "Unit_carrying_content_data_first", R"({"data":{},"type":"welcome"})",
            "invalid type: map, expected unit variant Notification::Welcome at line 1 column 28"),
        reads<MessageContent>(
            "Unit_carrying_array", R"({"type":"store_activated","data":[]})",
            "invalid type: sequence, expected unit variant MessageContent::StoreActivated at line 1 "
            "column 33"),

        // Keys: other keys skipped anywhere, "type" and "data" each once.
        reads<Notification>(
            "Other_keys_skipped",
            R"({"id":1,"type":"user_disabled","note":[1,2],"data":{"reason":"x","extra":true}})",
            R"({"type":"user_disabled","data":{"reason":"x"}})"),
        reads<Notification>("Payload_kind_without_data", R"({"type":"user_disabled"})",
                            "missing field `data` at line 1 column 24"),
        reads<Notification>("Data_without_type", R"({"data":{"reason":"x"}})",
                            "missing field `type` at line 1 column 23"),
        reads<Notification>("Empty_object", "{}", "missing field `type` at line 1 column 2"),
        reads<Notification>("Type_key_case", R"({"Type":"welcome"})",
                            "missing field `type` at line 1 column 18"),
        reads<Notification>("Type_twice", R"({"type":"user_disabled","type":"welcome","data":null})",
                            "duplicate field `type` at line 1 column 30"),
        reads<Notification>("Data_twice_after_payload",
                            R"({"type":"user_disabled","data":{"reason":"x"},"data":{}})",
                            "duplicate field `data` at line 1 column 52"),
        reads<Notification>("Data_twice_data_first", R"({"data":null,"data":null,"type":"welcome"})",
                            "duplicate field `data` at line 1 column 19"),
        reads<MessageContent>(
            "Type_after_payload_twice",
            R"({"type":"conversation_text_sent","data":{"text":"x"},"type":"conversation_text_sent"})",
            "duplicate field `type` at line 1 column 59"),

        // The tag in the object form: a name or a one-entry object.
        reads<Notification>("Tag_entry_form", R"({"type":{"welcome":null}})", R"({"type":"welcome"})"),
        reads<Notification>("Tag_entry_holding_number", R"({"type":{"welcome":1}})",
                            "invalid type: integer `1`, expected unit at line 1 column 20"),
        reads<Notification>("Tag_entry_holding_empty_object", R"({"type":{"welcome":{}}})",
                            "invalid type: map, expected unit at line 1 column 19", R"({"type":"welcome"})"),
        reads<Notification>("Tag_empty_object", R"({"type":{}})", "expected value at line 1 column 10",
                            "invalid value: map, expected map with a single key"),
        reads<Notification>("Tag_number", R"({"type":5})", "expected value at line 1 column 9",
                            "invalid type: integer `5`, expected string or map"),
        reads<Notification>("Tag_null", R"({"type":null})", "expected value at line 1 column 9",
                            "invalid type: null, expected string or map"),
        reads<Notification>("Tag_unknown", R"({"type":"Welcome"})",
                            "unknown variant `Welcome`, expected one of " + notification_tags +
                                " at line 1 column 17"),

        // The array form: exactly [tag, payload].
        reads<Notification>("Array_unit", R"(["welcome",null])", R"({"type":"welcome"})"),
        reads<Notification>("Array_payload", R"(["user_disabled",{"reason":"r"}])",
                            R"({"type":"user_disabled","data":{"reason":"r"}})"),
        reads<Notification>(
            "Array_tag_alone", R"(["welcome"])",
            "invalid length 1, expected adjacently tagged enum Notification at line 1 column 11"),
        reads<Notification>(
            "Array_empty", "[]",
            "invalid length 0, expected adjacently tagged enum Notification at line 1 column 2"),
        reads<Notification>("Array_tag_entry_form", R"([{"welcome":null},null])",
                            "invalid type: map, expected variant identifier at line 1 column 1"),
        reads<Notification>("Array_third_element", R"(["welcome",null,1])",
                            "trailing characters at line 1 column 17",
                            "invalid length 3, expected 2 elements in sequence"),
        reads<Notification>("Array_tag_position", R"([4,{"reason":"r"}])",
                            "invalid type: integer `4`, expected variant identifier at line 1 column 2",
                            R"({"type":"user_disabled","data":{"reason":"r"}})"),
        reads<Notification>("Array_tag_position_past_last", R"([7,null])",
                            "invalid type: integer `7`, expected variant identifier at line 1 column 2",
                            "invalid value: integer `7`, expected variant index 0 <= i < 7"),

        // The payload of a payload kind: an object only, all keys required.
        reads<Notification>(
            "Payload_array", R"({"type":"user_disabled","data":[ "x" ]})",
            "invalid type: sequence, expected struct variant Notification::UserDisabled at line 1 "
            "column 31"),
        reads<MessageContent>(
            "Payload_integer", R"({"type":"store_created","data":5})",
            "invalid type: integer `5`, expected struct variant MessageContent::StoreCreated at line "
            "1 column 32"),
        reads<MessageContent>(
            "Payload_negative", R"({"type":"store_created","data":-5})",
            "invalid type: integer `-5`, expected struct variant MessageContent::StoreCreated at "
            "line 1 column 33"),
        reads<MessageContent>(
            "Payload_float", R"({"type":"store_created","data":2.5})",
            "invalid type: floating point `2.5`, expected struct variant MessageContent::StoreCreated "
            "at line 1 column 34"),
        reads<MessageContent>(
            "Payload_null", R"({"type":"bill_created","data":null})",
            "invalid type: null, expected struct variant MessageContent::BillCreated at line 1 "
            "column 34"),
        reads<MessageContent>(
            "Payload_array_data_first", R"({"data":["hello"],"type":"conversation_text_sent"})",
            "invalid type: sequence, expected struct variant MessageContent::ConversationTextSent at "
            "line 1 column 50"),
        reads<MessageContent>("Payload_key_case",
                              R"({"type":"store_creation_completed","data":{"Store_id":1}})",
                              "missing field `store_id` at line 1 column 56"),
        reads<MessageContent>("Payload_first_missing_in_order",
                              R"({"type":"bill_updated","data":{"bill_id":1,"frozen_amount_minor":0}})",
                              "missing field `event` at line 1 column 67"),
        reads<MessageContent>(
            "Payload_accept_is_not_accepted",
            R"({"type":"store_service_agreement_responded","data":{"proposal_message_id":"$M","accept":true}})",
            "missing field `accepted` at line 1 column 127"),
        reads<MessageContent>("Payload_key_twice",
                              R"({"data":{"group_id":1,"group_id":1},"type":"store_group_deleted"})",
                              "duplicate field `group_id` at line 1 column 65"),
        reads<Notification>(
            "Payload_order_id_integer",
            R"({"type":"order_mapping_requires_attention","data":{"order_id":17,"source_message_id":"$M"}})",
            "invalid type: integer `17`, expected a formatted UUID string at line 1 column 64"),
        reads<Notification>(
            "Payload_funds_money_array",
            R"({"data":{"available":[1,"USD"],"required":[2,"USD"]},"type":"funds_action_required"})",
            R"({"type":"funds_action_required","data":{"required":{"amount_minor":2,"currency":"USD"},)"
            R"("available":{"amount_minor":1,"currency":"USD"}}})"),
        reads<Notification>("Payload_funds_missing", R"({"type":"funds_action_required","data":{}})",
                            "missing field `required` at line 1 column 41"),

        // Neither object nor array.
        reads<SubOrderStatusDetail>("Detail_bare_name", R"("none")",
                                    R"(invalid type: string "none", expected adjacently tagged enum )"
                                    R"(SubOrderStatusDetail at line 1 column 6)"),
        reads<MessageContent>(
            "Content_null", "null",
            "invalid type: null, expected adjacently tagged enum MessageContent at line 1 column 4"),
        reads<SubOrderStatusDetail>(
            "Detail_tag_unknown", R"({"type":"delivered"})",
            "unknown variant `delivered`, expected one of `none`, `cannot_ship`, `shipment` at "
            "line 1 column 19"),
        reads<SubOrderStatusDetail>(
            "Detail_shipment_as_array", R"({"type":"shipment","data":["c","t"]})",
            "invalid type: sequence, expected struct variant SubOrderStatusDetail::Shipment at "
            "line 1 column 26"),
        reads<SubOrderStatusDetail>("Detail_shipment_first_missing", R"({"data":{},"type":"shipment"})",
                                    "missing field `carrier` at line 1 column 29"),
        reads<SubOrderStatusDetail>(
            "Detail_none_data_empty_object", R"({"type":"none","data":{}})",
            "invalid type: map, expected unit variant SubOrderStatusDetail::None at line 1 "
            "column 22"),

        // A tagged value inside a payload that was held: the tree's rules.
        reads<MessageContent>(
            "Held_notification_tag_position",
            R"({"data":{"notification":[4,{"reason":"r"}]},"type":"notification_published"})",
            R"({"type":"notification_published","data":{"notification":{"type":"user_disabled",)"
            R"("data":{"reason":"r"}}}})"),
        reads<MessageContent>(
            "Read_notification_tag_position",
            R"({"type":"notification_published","data":{"notification":[4,{"reason":"r"}]}})",
            "invalid type: integer `4`, expected variant identifier at line 1 column 58",
            R"({"type":"notification_published","data":{"notification":{"type":"user_disabled",)"
            R"("data":{"reason":"r"}}}})"),
        reads<MessageContent>(
            "Held_detail_tag_entry_empty_object",
            R"({"data":{"status":"shipped","detail":{"type":{"none":{}}}},"type":"sub_order_status_changed"})",
            R"({"type":"sub_order_status_changed","data":{"status":"shipped","detail":{"type":"none"}}})"),
        reads<MessageContent>(
            "Held_detail_third_element",
            R"({"data":{"status":"shipped","detail":["none",null,1]},"type":"sub_order_status_changed"})",
            "invalid length 3, expected 2 elements in sequence at line 1 column 88"),
        reads<MessageContent>(
            "Held_subject_tag_position", R"({"data":{"subject":[8,5]},"type":"conversation_created"})",
            R"({"type":"conversation_created","data":{"subject":{"type":"store_config","store_id":5}}})"),
    };
}

// Rows for enumerations whose payload keys sit beside "type" in the same object, or follow the tag
// in an array. Since "type" may come last, the other entries are kept until it is found. A kind
// without payload treats the two forms differently: further keys in the object are ignored, so
// {"type":"settled","note":[1,2]} is read, but a further array element is refused. Lengths in
// these errors leave out the tag: ["settled","x"] has length 1 where 0 is expected, unlike the
// adjacent form, whose lengths include it.
std::vector<ReadCase> internal_cases() {
    // Spliced into the Tag_unknown row, so the names have to stay in the order in which the reader
    // lists them. The same order gives the positions in the rows after it: counting from 0,
    // `adjusted` is 10, the last one a tree accepts, and 11 is refused with the bound "0 <= i <
    // 11". A new event kind moves that bound and can turn the refused position into a valid one.
    std::string const bill_event_tags =
        "`task_approved`, `order_paid`, `funds_frozen`, `funds_released`, `settled`, "
        "`withdrawal_requested`, `withdrawal_completed`, `withdrawal_rejected`, "
        "`refunded`, `cancelled`, `adjusted`";
    // Errors about the tag keep a position, because they are found while the text is being read: a
    // second "type" in {"type":"settled","type":"settled"} is reported at column 24. When several
    // things are wrong, the order of checks decides the message. A repeated key is refused before
    // its new value is looked at, so "platform":7 after "platform":"etsy" is a duplicate and not a
    // wrong type. With both fields of `operations_manager` absent, `platform` is named first, and
    // `category_ids` only once `platform` is there.
    return {
        // "type" anywhere; payload by key or by position.
        reads<BillEvent>("Type_after_payload", R"({"reason":"x","type":"adjusted"})",
                         R"({"type":"adjusted","reason":"x"})"),
        reads<BillEvent>("Array_payload", R"(["adjusted","x"])", R"({"type":"adjusted","reason":"x"})"),
        reads<BillEvent>("Unit_other_keys_ignored", R"({"type":"settled","note":[1,2]})",
                         R"({"type":"settled"})"),
        reads<BillEvent>("Unit_array_alone", R"(["settled"])", R"({"type":"settled"})"),
        // Read at the top of a document, a payload is read after the whole
        // value was: its errors have no position.
        reads<BillEvent>("Unit_array_extra_element", R"(["settled","x"])",
                         "invalid length 1, expected 0 elements in sequence"),
        reads<BillEvent>("Array_payload_missing", R"(["adjusted"])",
                         "invalid length 0, expected struct variant BillEvent::Adjusted with 1 element"),
        reads<BillEvent>("Array_payload_too_long", R"(["adjusted","a","b"])",
                         "invalid length 2, expected 1 element in sequence"),
        reads<BillEvent>("Array_payload_wrong_type", R"(["adjusted",1])",
                         "invalid type: integer `1`, expected a string"),
        reads<BillEvent>("Payload_key_missing", R"({"type":"adjusted"})", "missing field `reason`"),
        reads<BillEvent>("Payload_key_null", R"({"type":"adjusted","reason":null})",
                         "invalid type: null, expected a string"),
        reads<BillEvent>("Payload_key_twice", R"({"type":"cancelled","reason":"a","reason":"b"})",
                         "duplicate field `reason`"),

        // The tag: a string on the text road; also a position on the tree road.
        reads<BillEvent>("Tag_unknown", R"({"type":"Adjusted"})",
                         "unknown variant `Adjusted`, expected one of " + bill_event_tags +
                             " at line 1 column 18"),
        reads<BillEvent>("Tag_position", R"({"type":10,"reason":"x"})",
                         "invalid type: integer `10`, expected variant identifier at line 1 column 10",
                         R"({"type":"adjusted","reason":"x"})"),
        reads<BillEvent>("Tag_position_past_last", R"({"type":11})",
                         "invalid type: integer `11`, expected variant identifier at line 1 column 10",
                         "invalid value: integer `11`, expected variant index 0 <= i < 11"),
        reads<BillEvent>("Tag_entry_form", R"({"type":{"settled":null}})",
                         "invalid type: map, expected variant identifier at line 1 column 8",
                         "invalid type: map, expected variant identifier"),
        reads<BillEvent>("Tag_twice", R"({"type":"settled","type":"settled"})",
                         "duplicate field `type` at line 1 column 24"),
        reads<BillEvent>("Empty_object", "{}", "missing field `type` at line 1 column 2"),
        reads<BillEvent>("Empty_array", "[]", "missing field `type` at line 1 column 2"),
        reads<BillEvent>("Null", "null",
                         "invalid type: null, expected internally tagged enum BillEvent at line 1 column 4"),

        reads<BillCategory>("Category_array", R"(["shipping",42])",
                            R"({"type":"shipping","sub_order_id":42})"),
        reads<BillCategory>(
            "Category_array_tag_alone", R"(["shipping"])",
            "invalid length 0, expected struct variant BillCategory::Shipping with 1 element"),
        reads<BillCategory>("Category_id_too_wide", R"({"type":"sale","order_id":9223372036854775808})",
                            "invalid value: integer `9223372036854775808`, expected i64"),
        reads<BillCategory>("Category_id_whole_float", R"({"type":"refund","source_bill_id":1.0})",
                            "invalid type: floating point `1.0`, expected i64"),
        reads<BillCategory>("Category_message_id_not_uuid",
                            R"({"type":"adjustment","source_message_id":"x"})",
                            "UUID parsing failed: invalid character: found `x` at 1"),

        reads<ConversationSubject>("Subject_unit_extra_key", R"({"type":"provider_contact","store_id":3})",
                                   R"({"type":"provider_contact"})"),
        reads<ConversationSubject>("Subject_unit_extra_element", R"(["provider_contact",3])",
                                   "invalid length 1, expected 0 elements in sequence"),
        reads<ConversationSubject>("Subject_key_before_type", R"({"store_id":5,"type":"store_config"})",
                                   R"({"type":"store_config","store_id":5})"),
        reads<ConversationSubject>("Subject_id_missing", R"({"type":"store_config"})",
                                   "missing field `store_id`"),
        reads<ConversationSubject>("Subject_id_twice", R"({"type":"store_config","store_id":5,"store_id":6})",
                                   "duplicate field `store_id`"),
        reads<ConversationSubject>("Subject_array", R"(["sub_order",9])",
                                   R"({"type":"sub_order","sub_order_id":9})"),
        reads<ConversationSubject>(
            "Subject_array_short", R"(["sub_order"])",
            "invalid length 0, expected struct variant ConversationSubject::SubOrder with 1 element"),
        reads<ConversationSubject>("Subject_array_long", R"(["sub_order",9,10])",
                                   "invalid length 2, expected 1 element in sequence"),
        reads<ConversationSubject>("Subject_id_string", R"({"type":"store_default","store_id":"5"})",
                                   R"(invalid type: string "5", expected i64)"),
        reads<ConversationSubject>("Subject_bare_name", R"("store_config")",
                                   R"(invalid type: string "store_config", expected internally tagged enum )"
                                   R"(ConversationSubject at line 1 column 14)"),

        reads<ProviderQualification>("Qualification_any_order",
                                     R"({"category_ids":[3],"type":"operations_manager","platform":"etsy"})",
                                     R"({"type":"operations_manager","platform":"etsy","category_ids":[3]})"),
        reads<ProviderQualification>("Qualification_missing_first", R"({"type":"operations_manager"})",
                                     "missing field `platform`"),
        reads<ProviderQualification>("Qualification_missing_second",
                                     R"({"type":"operations_manager","platform":"etsy"})",
                                     "missing field `category_ids`"),
        reads<ProviderQualification>(
            "Qualification_duplicate_before_value",
            R"({"type":"operations_manager","platform":"etsy","platform":7,"category_ids":[]})",
            "duplicate field `platform`"),
        reads<ProviderQualification>(
            "Qualification_array_short", R"(["operations_manager","amazon"])",
            "invalid length 1, expected struct variant ProviderQualification::OperationsManager "
            "with 2 elements"),
        reads<ProviderQualification>("Qualification_array_long", R"(["operations_manager","etsy",[1],2])",
                                     "invalid length 3, expected 2 elements in sequence"),
        reads<ProviderQualification>(
            "Qualification_platform_entry_empty_object",
            R"({"type":"operations_manager","platform":{"etsy":{}},"category_ids":[]})",
            R"({"type":"operations_manager","platform":"etsy","category_ids":[]})"),

        reads<ConversationInteraction>(
            "Interaction_any_order",
            R"({"store_id":7,"type":"store_team_invitation","invitee_user_id":"$U","invitation_message_id":"$M"})",
            R"({"type":"store_team_invitation","invitation_message_id":"$M","store_id":7,"invitee_user_id":"$U"})"),
        reads<ConversationInteraction>("Interaction_unit_note", R"({"type":"store_activation","note":1})",
                                       R"({"type":"store_activation"})"),
        reads<ConversationInteraction>("Interaction_unit_extra_element", R"(["store_activation",1])",
                                       "invalid length 1, expected 0 elements in sequence"),
        reads<ConversationInteraction>("Interaction_array_short", R"(["store_team_invitation","$M",12])",
                                       "invalid length 2, expected struct variant "
                                       "ConversationInteraction::StoreTeamInvitation with 3 elements"),
        reads<ConversationInteraction>("Interaction_array_long",
                                       R"(["store_team_invitation","$M",12,"$U",0])",
                                       "invalid length 4, expected 3 elements in sequence"),
        reads<ConversationInteraction>("Interaction_first_missing", R"({"type":"store_service_agreement"})",
                                       "missing field `proposal_message_id`"),
        reads<ConversationInteraction>(
            "Interaction_candidate_not_uuid",
            R"({"type":"operations_manager_selection","candidates_message_id":"$M",)"
            R"("candidate_user_ids":[5]})",
            "invalid type: integer `5`, expected a formatted UUID string"),
    };
}

// Rows for records that have tagged values as fields or list elements. A record can be read from
// an object or from an array holding its fields in order. An absent key is forgiven for
// `author_user_id`, which is then written back as null, but the array form has no such leniency:
// it must hold all six elements, with null in the author's place. Unknown keys are skipped, as
// "extra" shows, and fields are written back in the record's own order, whatever order they came
// in.
std::vector<ReadCase> holder_cases() {
    // An array with too many elements fails differently on each road. The text road stops after
    // the last field it needs and meets more text, so [["customer_service"],1,"x",null,0] gives
    // trailing characters at column 34, where the 0 stands. The tree road already has the whole
    // array and can count it, so it reports length 5 against 4. Too few elements give the same
    // message on both roads, with the text position at the closing bracket: column 28 for the row
    // with three.
    return {
        // A payload error of a value nested in a record takes the position
        // where reading left the enclosing array: past the comma after it.
        reads<BillHistoryEntry>("HistoryEntry_event_payload_missing",
                                R"(["$M",{"type":"adjusted"},0,0,"2024-05-01T12:30:00Z"])",
                                "missing field `reason` at line 1 column 60"),
        reads<BillHistoryEntry>(
            "HistoryEntry_short", R"(["$M",{"type":"settled"},0,0])",
            "invalid length 4, expected struct BillHistoryEntry with 5 elements at line 1 column 63"),
        reads<BillProjection>(
            "Bill_first_missing",
            R"({"bill_id":1,"created_message_id":"$M","created_at":"2024-05-01T12:30:00Z"})",
            "missing field `category` at line 1 column 109"),
        reads<ConversationContext>("Context_array", R"([[{"type":"store_activation"}]])",
                                   R"({"active_interactions":[{"type":"store_activation"}]})"),
        reads<ConversationContext>(
            "Context_empty_array", "[]",
            "invalid length 0, expected struct ConversationContext with 1 element at line 1 column 2"),
        reads<ConversationContext>("Context_missing_list", "{}",
                                   "missing field `active_interactions` at line 1 column 2"),
        reads<ConversationContext>("Context_list_null", R"({"active_interactions":null})",
                                   "invalid type: null, expected a sequence at line 1 column 27"),
        reads<ConversationContext>("Context_bad_interaction",
                                   R"({"active_interactions":[{"type":"store_activation"},[]]})",
                                   "missing field `type` at line 1 column 54"),
        reads<VisibleMessage>(
            "Message_without_author_key",
            R"({"content":{"type":"conversation_closed"},"id":"$M","inbox_id":3,"conversation_id":4,)"
            R"("created_at":"2024-05-01T12:30:00Z","extra":{}})",
            R"({"inbox_id":3,"id":"$M","conversation_id":4,"author_user_id":null,)"
            R"("content":{"type":"conversation_closed"},"created_at":"2024-05-01T12:30:00Z"})"),
        reads<VisibleMessage>(
            "Message_array", R"([3,"$M",4,null,["conversation_closed",null],"2024-05-01T12:30:00Z"])",
            R"({"inbox_id":3,"id":"$M","conversation_id":4,"author_user_id":null,)"
            R"("content":{"type":"conversation_closed"},"created_at":"2024-05-01T12:30:00Z"})"),
        reads<VisibleMessage>(
            "Message_array_short", R"([3,"$M",4,null,["conversation_closed",null]])",
            "invalid length 5, expected struct VisibleMessage with 6 elements at line 1 column 78"),
        reads<VisibleMessage>("Message_author_twice", R"({"author_user_id":null,"author_user_id":null})",
                              "duplicate field `author_user_id` at line 1 column 39"),
        reads<MessageSyncResponse>(
            "Page_empty",
            R"({"server_time":"2024-05-01T12:30:00Z","has_more":false,"items":[],"next_inbox_id":0})",
            R"({"items":[],"next_inbox_id":0,"has_more":false,"server_time":"2024-05-01T12:30:00Z"})"),
        reads<MessageSyncResponse>("Page_without_time", R"({"items":[],"next_inbox_id":0,"has_more":false})",
                                   "missing field `server_time` at line 1 column 47"),
        reads<MessageSyncResponse>("Page_has_more_null", R"({"items":[],"next_inbox_id":0,"has_more":null})",
                                   "invalid type: null, expected a boolean at line 1 column 45"),
        reads<ProviderCertificationApplication>(
            "Application_years_too_wide", R"([{"type":"listing_specialist"},256,"x",null])",
            "invalid value: integer `256`, expected u8 at line 1 column 34"),
        reads<ProviderCertificationApplication>(
            "Application_years_negative", R"([{"type":"listing_specialist"},-1,"x",null])",
            "invalid value: integer `-1`, expected u8 at line 1 column 33"),
        reads<ProviderCertificationApplication>(
            "Application_years_boolean", R"([{"type":"listing_specialist"},true,"x",null])",
            "invalid type: boolean `true`, expected u8 at line 1 column 35"),
        reads<ProviderCertificationApplication>("Application_without_qualification",
                                                R"({"experience_years":1,"experience_summary":"x"})",
                                                "missing field `qualification` at line 1 column 47"),
        reads<ProviderCertificationApplication>(
            "Application_three_elements", R"([["customer_service"],1,"x"])",
            "invalid length 3, expected struct ProviderCertificationApplication "
            "with 4 elements at line 1 column 28"),
        reads<ProviderCertificationApplication>(
            "Application_five_elements", R"([["customer_service"],1,"x",null,0])",
            "trailing characters at line 1 column 34", "invalid length 5, expected 4 elements in sequence"),
    };
}

// Rows for the depth limit, with columns that follow from the text before the brackets. In
// Held_127_arrays that text is 26 characters long and the object is level one, so the 127th array
// bracket is the 128th level and is refused at column 26 + 127 = 153. With {"data": in front, 8 +
// 127 gives 135, and with {"x": it is 5 + 127 = 132. Changing a key or a tag in front of the
// brackets moves the expected column by the same number of characters.
std::vector<ReadCase> nesting_cases() {
    // 127 levels are read, the 128th opening bracket is refused: the
    // object takes one level, so 126 arrays fit inside it.
    return {
        reads<ConversationSubject>("Held_126_arrays", R"({"type":"user_config","x":)" + nested(126) + "}",
                                   R"({"type":"user_config"})"),
        reads<ConversationSubject>("Held_127_arrays", R"({"type":"user_config","x":)" + nested(127) + "}",
                                   "recursion limit exceeded at line 1 column 153",
                                   "not JSON: recursion limit exceeded "
                                   "at line 1 column 153"),
        reads<MessageContent>("Held_data_127_arrays",
                              R"({"data":)" + nested(127) + R"(,"type":"conversation_closed"})",
                              "recursion limit exceeded at line 1 column 135",
                              "not JSON: recursion limit exceeded at line 1 column 135"),
        reads<Notification>("Skipped_1000_arrays", R"({"x":)" + nested(1000) + R"(,"type":"welcome"})",
                            R"({"type":"welcome"})",
                            "not JSON: recursion limit exceeded at line 1 column 132"),
    };
}

// Also covers a tagged value inside a payload. If the outer "data" comes before "type", the inner
// value is read from what was held, so the tree's more lenient rules apply even on the text road:
// [4,{"reason":"r"}] is then read as a notification. With the outer "type" first, the same inner
// array is read straight from the text and its 4 is refused at column 58.
TEST(TaggedReading, AdjacentForm) {
    // The table is built inside the test body, when the namespace-level notification_tags it uses
    // has already been initialised. Calling adjacent_cases from the initialiser of a global in
    // another source file would lose that guarantee, because the order between source files is not
    // fixed.
    for_each_row(adjacent_cases(), expect_both_roads);
}
// Besides the shape of the object, these rows fix how a payload's numbers are judged. An integer
// of the right kind but out of range is an invalid value: 9223372036854775808 is 2 to the power
// 63, one more than an i64 can hold. A float is an invalid type even when it is whole, so 1.0 is
// refused as an id and not rounded to 1. A string of digits such as "5" is refused in the same
// way.
TEST(TaggedReading, InternalForm) {
    // No row here gives a position for a payload error, since these values stand at the top of the
    // document and their payload is read after the whole value. The same mistake inside a record
    // does get a position, which is why RecordsHoldingTaggedValues repeats the missing `reason`
    // case.
    for_each_row(internal_cases(), expect_both_roads);
}
// Shows that a field's presence has to be tracked apart from its value: in Message_author_twice
// both values are null, and the second key is still a duplicate, reported at column 39 right after
// it. A reader that only asked whether the field was still null would let the repeat through. The
// list in `active_interactions` gets no default either: an absent key and a null are both refused,
// each with its own message.
TEST(TaggedReading, RecordsHoldingTaggedValues) {
    // The years rows separate a number that does not fit from a value of the wrong kind: 256 and
    // -1 are invalid values for a u8, whose range is 0 to 255, while true is an invalid type.
    // Their columns, 34, 33 and 35, differ only by the length of the value, as each error is
    // placed after its last character.
    for_each_row(holder_cases(), expect_both_roads);
}
// The limit falls on what is kept, not on what is skipped. An internally tagged value holds its
// other keys, so even the unused "x" of a `user_config` subject counts towards the depth. The
// adjacent reader skips an unknown key without counting, and a thousand arrays under "x" still
// give `welcome` on the text road. The tree road has to parse the whole document before any reader
// sees it, so it refuses that same text.
TEST(TaggedReading, NestingBudget) {
    // The tree road's errors here begin with "not JSON" and keep a line and column, unlike the
    // other tree texts in these tables. They come from turning the text into a tree, when there is
    // still a text to point into, and not from reading the value out of the tree afterwards.
    for_each_row(nesting_cases(), expect_both_roads);
}

// The unknown-tag error lists all 44 message tags in declaration order.
TEST(TaggedReadingLists, EveryMessageTagInOrder) {
    // Kept local because only this test needs the full list; the other message rows use tags that
    // exist. Some pieces hold a single name just to keep the lines short, and the breaks carry no
    // meaning. A separator left out between two pieces would run two names together and fail the
    // comparison, although the code would still compile.
    std::string const tags =
        "`conversation_created`, `conversation_member_added`, `conversation_member_removed`, "
        "`conversation_group_added`, `user_registered`, `user_profile_updated`, `notification_published`, "
        "`bill_created`, `bill_updated`, `credit_limit_granted`, `store_creation_completed`, "
        "`store_created`, "
        "`store_category_catalog_presented`, `store_categories_confirmed`, "
        "`operations_manager_candidates_presented`, "
        "`operations_manager_selected`, `store_service_agreement_proposed`, "
        "`store_service_agreement_responded`, "
        "`store_configuration_started`, `store_activated`, `store_group_created`, `store_group_renamed`, "
        "`store_group_deleted`, `store_group_members_changed`, `order_uploaded`, "
        "`provider_certification_application_submitted`, `provider_certification_created`, "
        "`provider_certification_review_claimed`, `provider_certification_review_started`, "
        "`provider_certification_approved`, `provider_certification_rejected`, "
        "`provider_contact_conversation_ready`, `store_team_invitation`, `store_team_invitation_issued`, "
        "`conversation_text_sent`, `store_team_invitation_responded`, `supplier_product_created`, "
        "`supplier_product_updated`, `product_category_created`, `product_category_updated`, "
        "`product_categories_changed`, `sub_order_created`, `sub_order_status_changed`, "
        "`conversation_closed`";
    // Reading from a tree leaves no line or column in the error, so the expected text ends with
    // the list itself. The whole message is compared, so a tag that is added, removed, renamed or
    // moved in the reader fails here until the list follows. The one-letter tag matches no name,
    // and the missing "data" does not matter because the unknown tag is what gets reported.
    EXPECT_EQ(read_tree<MessageContent>(R"({"type":"x"})"), "unknown variant `x`, expected one of " + tags);
}

} // namespace
} // namespace storvane::domain::testing
