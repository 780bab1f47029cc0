// Every kind of every tagged enumeration: its exact written form, and that
// form read back, in every order and shape the readers accept, on both roads.

#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Roads.h"
#include "domain/ClientMessageContent.h"
#include "domain/ConversationInteraction.h"
#include "domain/Replies.h"
#include "domain/VisibleMessage.h"
#include "json/Json.h"

namespace storvane::domain::testing {
namespace {

// Each row pairs a value with the exact compact JSON it must be written as. Row texts may still
// hold the "$U" and "$M" placeholders. They become real ids when add_kinds hands the text to
// round_trip, writes or with_ids, so a row must not be compared as it stands.
template <class T> using Table = std::vector<std::pair<T, std::string>>;

// ---- nested values and their written texts ---------------------------------------

UserProfile const profile{"Ann", "a@b.c", std::nullopt};
// The written texts are plain char arrays, and two of those cannot be joined with +. That is why
// the tables wrap them in std::string unless the expression to their left is already a
// std::string. An unset optional is expected as an explicit null, not as an absent key.
constexpr char profile_json[] = R"({"display_name":"Ann","email":"a@b.c","avatar_url":null})";

// The two scopes must show up in member_json in this same order, since the scope is written as a
// JSON array and the texts are compared exactly.
ConversationMembershipMetadata const member{ConversationMemberRole::owner,
                                            {ConversationScope::read, ConversationScope::write},
                                            HistoryPolicy::full_conversation};
constexpr char member_json[] =
    R"({"role":"owner","scope":["read","write"],"history_policy":"full_conversation"})";

// Shared by the message rows and by the create_store command, so a change here must be matched in
// store_json or several tables fail at once.
StoreDefinition const store{StorePlatform::etsy, "Shop", "u", std::nullopt};
constexpr char store_json[] = R"({"platform":"etsy","name":"Shop","url":"u","direction":null})";

// The three values fill the fields in the order in which agreement_json names them: 2000 for the
// share, 9900 for the fee, then the summary.
StoreServiceAgreement const agreement{2000, 9900, "s"};
constexpr char agreement_json[] = R"({"team_revenue_share_bps":2000,"monthly_fee_minor":9900,"summary":"s"})";

// Builds a new vector on each call, so every row that uses it owns its own list. The list has a
// single member holding the full 10000 share.
std::vector<StoreGroupMemberShare> members() {
    return {{id(U), 10000}};
}
// Holds a placeholder, so this text matches what members() writes only after with_ids has run over
// the whole row.
constexpr char members_json[] = R"([{"user_id":"$U","share_bps":10000}])";

// The amounts agree with each other: one line of 2 at 150 gives 300, and the three zeros for
// shipping, tax and discount leave the total at 300. Both optional texts are left unset to cover
// null, and so is the second address line. The equality test further down relies on there being at
// least one line, named "N".
MerchantOrderDefinition order() {
    return {"X-1",
            at("2024-03-01T08:30:00Z"),
            std::nullopt,
            {"R", "L1", std::nullopt, "C", "S", "P", "US"},
            {{"S", "N", 2, 150}},
            0,
            0,
            0,
            300,
            std::nullopt};
}
// Adjacent literals are glued together with nothing between them, so each piece has to end exactly
// where the next one goes on. A stray space or a lost comma would fail the exact comparison.
constexpr char order_json[] =
    R"({"external_order_id":"X-1","placed_at":"2024-03-01T08:30:00Z","buyer_email":null,"ship_to":)"
    R"({"recipient_name":"R","line1":"L1","line2":null,"city":"C","state_or_region":"S","postal_code":"P",)"
    R"("country_code":"US"},"lines":[{"sku":"S","name":"N","quantity":2,"unit_price_minor":150}],)"
    R"("shipping_minor":0,"tax_minor":0,"discount_minor":0,"total_minor":300,"note":null})";

// Nests one tagged value inside a record: the qualification is written in the internal form, with
// its platform and category ids beside "type" and no "data" wrapper.
ProviderCertificationApplication application() {
    return {provider_qualification::OperationsManager{StorePlatform::amazon, {1, 2}}, 5, "x", std::nullopt};
}
constexpr char application_json[] =
    R"({"qualification":{"type":"operations_manager","platform":"amazon","category_ids":[1,2]},)"
    R"("experience_years":5,"experience_summary":"x","supporting_materials":null})";

// Used by the created and updated messages as well as by two commands, all of which expect the
// same product_json.
SupplierProductDefinition const product{3, "Mug", "M", "d", 100, 4, true};
constexpr char product_json[] =
    R"({"category_id":3,"name":"Mug","sku":"M","description":"d","unit_price_minor":100,"stock_quantity":4,"active":true})";

// The empty description must be written as "", which keeps an empty text distinct from an unset
// optional, written as null.
ProductCategory const category{3, {"Mugs", ""}, true, 2};
constexpr char category_json[] =
    R"({"id":3,"definition":{"name":"Mugs","description":""},"active":true,"revision":2})";

// Covers both ways of having nothing: an empty list is written as [] and an unset note as null.
SubOrderDefinition const sub_order{41, "Shop", "R", "A", {}, std::nullopt};
constexpr char sub_order_json[] =
    R"({"order_id":41,"store_name":"Shop","recipient_name":"R","recipient_address":"A","lines":[],"note":null})";

// Builds the expected text of the adjacent form. adjacent("store_activated") gives
// {"type":"store_activated"}, with no "data" key at all, while adjacent("store_group_deleted",
// R"({"group_id":7})") gives {"type":"store_group_deleted","data":{"group_id":7}}. The data is
// pasted in unescaped, so it must already be compact JSON. The parentheses round the conditional
// are needed because + binds tighter than ?:.
std::string adjacent(std::string tag, std::string data = {}) {
    return R"({"type":")" + tag + '"' + (data.empty() ? "" : R"(,"data":)" + data) + "}";
}

// ---- the tables: every kind in declaration order -----------------------------------

Table<MessageContent> message_contents() {
    using namespace message_content;
    // The placeholders come with their JSON quotes and are std::string, so that + works beside a
    // raw literal. Kinds without a payload are built by adjacent() with no data, but
    // StoreCategoriesConfirmed still writes "data" when its list is empty, because it has a field
    // to write. Nested tagged values keep their own form: the bill category puts its field beside
    // "type", while the notification inside a message has a "data" of its own.
    std::string const U_ = R"("$U")", M_ = R"("$M")";
    return {
        {ConversationCreated{conversation_subject::StoreOrders{42}},
         adjacent("conversation_created", R"({"subject":{"type":"store_orders","store_id":42}})")},
        {ConversationMemberAdded{id(U), member},
         adjacent("conversation_member_added",
                  R"({"user_id":)" + U_ + R"(,"metadata":)" + member_json + "}")},
        {ConversationMemberRemoved{id(U)},
         adjacent("conversation_member_removed", R"({"user_id":)" + U_ + "}")},
        {ConversationGroupAdded{7, member},
         adjacent("conversation_group_added",
                  R"({"group_id":7,"metadata":)" + std::string(member_json) + "}")},
        {UserRegistered{UserRole::merchant, profile},
         adjacent("user_registered", R"({"role":"merchant","profile":)" + std::string(profile_json) + "}")},
        {UserProfileUpdated{profile},
         adjacent("user_profile_updated", R"({"profile":)" + std::string(profile_json) + "}")},
        {NotificationPublished{notification::FundsActionRequired{{5000, "USD"}, {-20, "USD"}}},
         adjacent(
             "notification_published",
             R"({"notification":{"type":"funds_action_required","data":{"required":{"amount_minor":5000,)"
             R"("currency":"USD"},"available":{"amount_minor":-20,"currency":"USD"}}}})")},
        {BillCreated{12, bill_category::Adjustment{id(M)}},
         adjacent("bill_created",
                  R"({"bill_id":12,"category":{"type":"adjustment","source_message_id":)" + M_ + "}}")},
        {BillUpdated{12, bill_event::Adjusted{"fix"}, -500, 0},
         adjacent("bill_updated",
                  R"({"bill_id":12,"event":{"type":"adjusted","reason":"fix"},"amount_minor":-500,)"
                  R"("frozen_amount_minor":0})")},
        {CreditLimitGranted{100000}, adjacent("credit_limit_granted", R"({"amount_minor":100000})")},
        {StoreCreationCompleted{5}, adjacent("store_creation_completed", R"({"store_id":5})")},
        {StoreCreated{store}, adjacent("store_created", R"({"definition":)" + std::string(store_json) + "}")},
        {StoreCategoryCatalogPresented{}, adjacent("store_category_catalog_presented")},
        {StoreCategoriesConfirmed{}, adjacent("store_categories_confirmed", R"({"category_ids":[]})")},
        {OperationsManagerCandidatesPresented{{{id(U), {3}}}},
         adjacent("operations_manager_candidates_presented",
                  R"({"candidates":[{"user_id":)" + U_ + R"(,"matching_category_ids":[3]}]})")},
        {OperationsManagerSelected{id(U)},
         adjacent("operations_manager_selected", R"({"provider_user_id":)" + U_ + "}")},
        {StoreServiceAgreementProposed{agreement},
         adjacent("store_service_agreement_proposed",
                  R"({"agreement":)" + std::string(agreement_json) + "}")},
        {StoreServiceAgreementResponded{id(M), true},
         adjacent("store_service_agreement_responded",
                  R"({"proposal_message_id":)" + M_ + R"(,"accepted":true})")},
        {StoreConfigurationStarted{store},
         adjacent("store_configuration_started", R"({"definition":)" + std::string(store_json) + "}")},
        {StoreActivated{}, adjacent("store_activated")},
        {StoreGroupCreated{{7, {StoreGroupKind::main, "Main"}, members()}},
         adjacent("store_group_created",
                  R"({"group":{"id":7,"definition":{"kind":"main","name":"Main"},"members":)" +
                      std::string(members_json) + "}}")},
        {StoreGroupRenamed{7, "Ops"}, adjacent("store_group_renamed", R"({"group_id":7,"name":"Ops"})")},
        {StoreGroupDeleted{7}, adjacent("store_group_deleted", R"({"group_id":7})")},
        {StoreGroupMembersChanged{7, members()},
         adjacent("store_group_members_changed",
                  R"({"group_id":7,"members":)" + std::string(members_json) + "}")},
        {OrderUploaded{41, order()},
         adjacent("order_uploaded", R"({"order_id":41,"definition":)" + std::string(order_json) + "}")},
        {ProviderCertificationApplicationSubmitted{9},
         adjacent("provider_certification_application_submitted", R"({"certification_id":9})")},
        {ProviderCertificationCreated{application()},
         adjacent("provider_certification_created",
                  R"({"application":)" + std::string(application_json) + "}")},
        {ProviderCertificationReviewClaimed{9, 77},
         adjacent("provider_certification_review_claimed", R"({"certification_id":9,"conversation_id":77})")},
        {ProviderCertificationReviewStarted{}, adjacent("provider_certification_review_started")},
        {ProviderCertificationApproved{}, adjacent("provider_certification_approved")},
        {ProviderCertificationRejected{"Too little"},
         adjacent("provider_certification_rejected", R"({"reason":"Too little"})")},
        {ProviderContactConversationReady{78},
         adjacent("provider_contact_conversation_ready", R"({"conversation_id":78})")},
        {StoreTeamInvitation{5, store},
         adjacent("store_team_invitation", R"({"store_id":5,"definition":)" + std::string(store_json) + "}")},
        {StoreTeamInvitationIssued{id(M), id(U)},
         adjacent("store_team_invitation_issued",
                  R"({"invitation_message_id":)" + M_ + R"(,"provider_user_id":)" + U_ + "}")},
        {ConversationTextSent{"Hi \"all\"\n"},
         adjacent("conversation_text_sent", R"({"text":"Hi \"all\"\n"})")},
        {StoreTeamInvitationResponded{id(M), false},
         adjacent("store_team_invitation_responded",
                  R"({"invitation_message_id":)" + M_ + R"(,"accepted":false})")},
        {SupplierProductCreated{15, product},
         adjacent("supplier_product_created",
                  R"({"product_id":15,"definition":)" + std::string(product_json) + "}")},
        {SupplierProductUpdated{15, product},
         adjacent("supplier_product_updated",
                  R"({"product_id":15,"definition":)" + std::string(product_json) + "}")},
        {ProductCategoryCreated{category},
         adjacent("product_category_created", R"({"category":)" + std::string(category_json) + "}")},
        {ProductCategoryUpdated{category},
         adjacent("product_category_updated", R"({"category":)" + std::string(category_json) + "}")},
        {ProductCategoriesChanged{}, adjacent("product_categories_changed")},
        {SubOrderCreated{sub_order},
         adjacent("sub_order_created", R"({"definition":)" + std::string(sub_order_json) + "}")},
        {SubOrderStatusChanged{SubOrderStatus::shipped, sub_order_status_detail::Shipment{"UPS", "1Z"}},
         adjacent(
             "sub_order_status_changed",
             R"({"status":"shipped","detail":{"type":"shipment","data":{"carrier":"UPS","tracking_number":"1Z"}}})")},
        {ConversationClosed{}, adjacent("conversation_closed")},
    };
}

// Written in the adjacent form, with the texts spelled out in full instead of going through
// adjacent(). The rows include negative amounts and ids, and an empty reason, which must be kept
// as "" and not dropped.
Table<Notification> notifications() {
    using namespace notification;
    return {
        {Welcome{}, R"({"type":"welcome"})"},
        {FundsActionRequired{{5000, "USD"}, {-20, "USD"}},
         R"({"type":"funds_action_required","data":{"required":{"amount_minor":5000,"currency":"USD"},)"
         R"("available":{"amount_minor":-20,"currency":"USD"}}})"},
        {OrderMappingRequiresAttention{id(U), id(M)},
         R"({"type":"order_mapping_requires_attention","data":{"order_id":"$U","source_message_id":"$M"}})"},
        {ConversationAccessLost{-3}, R"({"type":"conversation_access_lost","data":{"conversation_id":-3}})"},
        {UserDisabled{""}, R"({"type":"user_disabled","data":{"reason":""}})"},
        {CertificationResultAvailable{id(M)},
         R"({"type":"certification_result_available","data":{"application_id":"$M"}})"},
        {StoreActionRequired{5, "Add a card"},
         R"({"type":"store_action_required","data":{"store_id":5,"reason":"Add a card"}})"},
    };
}

// None is a kind of its own, written as an object with just its tag. It is not a JSON null, so a
// status without detail still gives a full tagged object.
Table<SubOrderStatusDetail> status_details() {
    using namespace sub_order_status_detail;
    return {
        {None{}, R"({"type":"none"})"},
        {CannotShip{"Out of stock"}, R"({"type":"cannot_ship","data":{"reason":"Out of stock"}})"},
        {Shipment{"UPS", "1Z"}, R"({"type":"shipment","data":{"carrier":"UPS","tracking_number":"1Z"}})"},
    };
}

// These use the internal form: a reason sits beside "type" with no "data" wrapper. An empty reason
// is still written, as the withdrawal_rejected row shows, so it can be told apart from kinds that
// have no reason.
Table<BillEvent> bill_events() {
    using namespace bill_event;
    return {
        {TaskApproved{}, R"({"type":"task_approved"})"},
        {OrderPaid{}, R"({"type":"order_paid"})"},
        {FundsFrozen{}, R"({"type":"funds_frozen"})"},
        {FundsReleased{}, R"({"type":"funds_released"})"},
        {Settled{}, R"({"type":"settled"})"},
        {WithdrawalRequested{}, R"({"type":"withdrawal_requested"})"},
        {WithdrawalCompleted{}, R"({"type":"withdrawal_completed"})"},
        {WithdrawalRejected{""}, R"({"type":"withdrawal_rejected","reason":""})"},
        {Refunded{}, R"({"type":"refunded"})"},
        {Cancelled{"Duplicate"}, R"({"type":"cancelled","reason":"Duplicate"})"},
        {Adjusted{"fix"}, R"({"type":"adjusted","reason":"fix"})"},
    };
}

// Every kind has exactly one field, but the key changes with the kind, and Commission and Sale
// share "order_id". The tag is therefore what tells those two apart. Six kinds refer to a numeric
// id, and Withdrawal, Deposit and Adjustment to a message id.
Table<BillCategory> bill_categories() {
    using namespace bill_category;
    return {
        {Commission{1}, R"({"type":"commission","order_id":1})"},
        {Task{2}, R"({"type":"task","task_id":2})"},
        {FixedServiceFee{3}, R"({"type":"fixed_service_fee","store_id":3})"},
        {Withdrawal{id(M)}, R"({"type":"withdrawal","request_message_id":"$M"})"},
        {Sale{-5}, R"({"type":"sale","order_id":-5})"},
        {Shipping{42}, R"({"type":"shipping","sub_order_id":42})"},
        {Deposit{id(U)}, R"({"type":"deposit","payment_message_id":"$U"})"},
        {Refund{41}, R"({"type":"refund","source_bill_id":41})"},
        {Adjustment{id(M)}, R"({"type":"adjustment","source_message_id":"$M"})"},
    };
}

// Seven kinds have no field, six carry a store_id and the last two carry ids of their own. As the
// six store kinds have the same shape, a reader that mixed up their tags would still find its
// field, and only comparing the value read would show the mistake.
Table<ConversationSubject> subjects() {
    using namespace conversation_subject;
    return {
        {UserConfig{}, R"({"type":"user_config"})"},
        {UserNotifications{}, R"({"type":"user_notifications"})"},
        {UserBills{}, R"({"type":"user_bills"})"},
        {SupplierProducts{}, R"({"type":"supplier_products"})"},
        {NotificationBroadcast{}, R"({"type":"notification_broadcast"})"},
        {EventBroadcast{}, R"({"type":"event_broadcast"})"},
        {ProviderContact{}, R"({"type":"provider_contact"})"},
        {BuildStore{-1}, R"({"type":"build_store","store_id":-1})"},
        {StoreConfig{8}, R"({"type":"store_config","store_id":8})"},
        {StoreDefault{9}, R"({"type":"store_default","store_id":9})"},
        {StoreOrders{42}, R"({"type":"store_orders","store_id":42})"},
        {StoreListings{11}, R"({"type":"store_listings","store_id":11})"},
        {StoreTasks{12}, R"({"type":"store_tasks","store_id":12})"},
        {ProviderCertification{13}, R"({"type":"provider_certification","certification_id":13})"},
        {SubOrder{7}, R"({"type":"sub_order","sub_order_id":7})"},
    };
}

// Just one kind here has fields. Its array form is ["operations_manager","etsy",[3,7]]: the
// category ids stay together as one nested element and are not spread into the outer array.
Table<ProviderQualification> qualifications() {
    using namespace provider_qualification;
    return {
        {ProductSelectionAssistant{}, R"({"type":"product_selection_assistant"})"},
        {ListingSpecialist{}, R"({"type":"listing_specialist"})"},
        {OperationsManager{StorePlatform::etsy, {3, 7}},
         R"({"type":"operations_manager","platform":"etsy","category_ids":[3,7]})"},
        {CustomerService{}, R"({"type":"customer_service"})"},
        {OrderProcessingSpecialist{}, R"({"type":"order_processing_specialist"})"},
    };
}

// Seven rows for six kinds: OperationsManagerSelection appears with no candidates and again with
// two, to cover both the empty and the filled list. StoreServiceAgreement is qualified because the
// bare name also names the agreement record used for `agreement` above.
Table<ConversationInteraction> interactions() {
    using namespace conversation_interaction;
    return {
        {StoreCategoryConfirmation{id(M)},
         R"({"type":"store_category_confirmation","catalog_message_id":"$M"})"},
        {OperationsManagerSelection{id(M), {}},
         R"({"type":"operations_manager_selection","candidates_message_id":"$M","candidate_user_ids":[]})"},
        {OperationsManagerSelection{id(M), {id(U), id(M)}},
         R"({"type":"operations_manager_selection","candidates_message_id":"$M","candidate_user_ids":["$U","$M"]})"},
        {SelectedOperationsManager{id(U)},
         R"({"type":"selected_operations_manager","provider_user_id":"$U"})"},
        {conversation_interaction::StoreServiceAgreement{id(M), id(U)},
         R"({"type":"store_service_agreement","proposal_message_id":"$M","manager_user_id":"$U"})"},
        {StoreActivation{}, R"({"type":"store_activation"})"},
        {StoreTeamInvitation{id(M), -7, id(U)},
         R"({"type":"store_team_invitation","invitation_message_id":"$M","store_id":-7,"invitee_user_id":"$U"})"},
    };
}

Table<ClientMessageContent> commands() {
    using namespace client_message_content;
    return {
        {SendConversationText{"…"}, R"({"type":"send_conversation_text","data":{"text":"…"}})"},
        {RespondToStoreTeamInvitation{id(M), true},
         R"({"type":"respond_to_store_team_invitation","data":{"invitation_message_id":"$M","accept":true}})"},
        {InviteProviderToStoreTeam{id(U)},
         R"({"type":"invite_provider_to_store_team","data":{"provider_user_id":"$U"}})"},
        {CreateStore{store},
         R"({"type":"create_store","data":{"definition":)" + std::string(store_json) + "}}"},
        {ConfirmStoreCategories{id(M), {}},
         R"({"type":"confirm_store_categories","data":{"catalog_message_id":"$M","category_ids":[]}})"},
        {SelectOperationsManager{id(M), id(U)},
         R"({"type":"select_operations_manager","data":{"candidates_message_id":"$M","provider_user_id":"$U"}})"},
        {ProposeStoreServiceAgreement{agreement},
         R"({"type":"propose_store_service_agreement","data":{"agreement":)" + std::string(agreement_json) +
             "}}"},
        {RespondToStoreServiceAgreement{id(M), false},
         R"({"type":"respond_to_store_service_agreement","data":{"proposal_message_id":"$M","accept":false}})"},
        {ActivateStore{}, R"({"type":"activate_store"})"},
        {CreateStoreGroup{"Ops"}, R"({"type":"create_store_group","data":{"name":"Ops"}})"},
        {RenameStoreGroup{7, "Ops"}, R"({"type":"rename_store_group","data":{"group_id":7,"name":"Ops"}})"},
        {DeleteStoreGroup{-7}, R"({"type":"delete_store_group","data":{"group_id":-7}})"},
        {SetStoreGroupMembers{7, members()},
         R"({"type":"set_store_group_members","data":{"group_id":7,"members":)" + std::string(members_json) +
             "}}"},
        {UploadOrder{order()},
         R"({"type":"upload_order","data":{"definition":)" + std::string(order_json) + "}}"},
        {ApplyForProviderCertification{application()},
         R"({"type":"apply_for_provider_certification","data":{"application":)" +
             std::string(application_json) + "}}"},
        {ClaimProviderCertificationReview{4294967296},
         R"({"type":"claim_provider_certification_review","data":{"certification_id":4294967296}})"},
        {ReviewProviderCertification{review_decision::Reject{""}},
         R"({"type":"review_provider_certification","data":{"decision":{"type":"reject","reason":""}}})"},
        {AddProviderContact{id(U)}, R"({"type":"add_provider_contact","data":{"provider_user_id":"$U"}})"},
        {CreateSupplierProduct{product},
         R"({"type":"create_supplier_product","data":{"definition":)" + std::string(product_json) + "}}"},
        {UpdateSupplierProduct{15, product},
         R"({"type":"update_supplier_product","data":{"product_id":15,"definition":)" +
             std::string(product_json) + "}}"},
        {CreateProductCategory{{"Mugs", "d"}},
         R"({"type":"create_product_category","data":{"definition":{"name":"Mugs","description":"d"}}})"},
        {UpdateProductCategory{3, {"Mugs", "d"}, false},
         R"({"type":"update_product_category","data":{"category_id":3,"definition":{"name":"Mugs","description":"d"},"active":false}})"},
        {AdvanceSubOrder{supplier_sub_order_action::MarkShipped{"UPS", "1Z"}},
         R"({"type":"advance_sub_order","data":{"action":{"type":"mark_shipped","data":{"carrier":"UPS","tracking_number":"1Z"}}}})"},
    };
}

// Written only. The payload of mark_shipped has the same shape as that of the shipment detail in
// status_details, but under a different tag.
Table<SupplierSubOrderAction> sub_order_actions() {
    using namespace supplier_sub_order_action;
    return {
        {StartPreparing{}, R"({"type":"start_preparing"})"},
        {ReportCannotShip{"Out of stock"},
         R"({"type":"report_cannot_ship","data":{"reason":"Out of stock"}})"},
        {MarkShipped{"UPS", "1Z"},
         R"({"type":"mark_shipped","data":{"carrier":"UPS","tracking_number":"1Z"}})"},
    };
}

// Written only, in the internal form: a rejection puts its reason beside "type", and an approval
// is the tag alone.
Table<ReviewDecision> review_decisions() {
    return {
        {review_decision::Approve{}, R"({"type":"approve"})"},
        {review_decision::Reject{"Too little"}, R"({"type":"reject","reason":"Too little"})"},
    };
}

// ---- the forms a reader accepts beside the written one ----------------------------

// The written object with "type" last (so "data" comes first in the
// adjacent form), and the array form: [tag, data or null] for the adjacent
// form, [tag, fields...] for the internal one.
template <class T> std::vector<std::string> other_forms(std::string const& written) {
    // The form is looked up from the type's own description, so the array is built by the rule
    // that its reader follows. Both branches below compile for every T, which is why a plain if is
    // enough.
    constexpr bool is_adjacent = json::TaggedKinds<T>::info.form == json::TaggedForm::adjacent;
    // Expects the text of a valid JSON object with "type" as its first member; neither is checked
    // here. The plain auto makes a copy, which is needed because the parse result is a temporary
    // that ends with this statement.
    auto members = json::parse_value(written)->as_object();
    // Everything but the tag, in its written order, with the tag then added at the end.
    // {"type":"sale","order_id":-5} becomes {"order_id":-5,"type":"sale"}. A kind without fields
    // has a single member, so this form comes out the same as the written one.
    json::Value::Object type_last(members.begin() + 1, members.end());
    type_last.push_back(members.front());
    // The array starts with the tag's value alone; the key "type" has no place in this form.
    json::Value::Array array{members.front().second};
    // The adjacent array has two elements even without a payload: {"type":"welcome"} becomes
    // ["welcome",null]. The internal array is as long as the kind needs: {"type":"settled"}
    // becomes ["settled"] and {"type":"sale","order_id":-5} becomes ["sale",-5]. The keys are
    // dropped there, so the fields must follow in their written order for the reader to match them
    // by position.
    if (is_adjacent)
        array.push_back(members.size() > 1 ? members[1].second : json::Value());
    else
        for (std::size_t k = 1; k < members.size(); ++k)
            array.push_back(members[k].second);

    // Index 0 holds the object with the tag last, index 1 the array.
    std::vector<std::string> forms(2);
    json::write_value(forms[0], json::Value(std::move(type_last)));
    json::write_value(forms[1], json::Value(std::move(array)));
    return forms;
}

// Turns each table row into a named check and appends it to `out`. With read set, a row tests
// three shapes, the written one and the two from other_forms, each on both roads. Without it, the
// written text alone is compared, which suits types that have no reader. The table is taken by
// value so that rows can be moved out of it.
template <class T>
void add_kinds(std::vector<RoundTrip>& out, std::string const& type, Table<T> table, bool read = true) {
    for (auto& [value, written] : table) {
        // The running size of `out` makes names unique across all tables, even where a tag occurs
        // twice in one table, as operations_manager_selection does. The first rows are
        // MessageContent_conversation_created_0 and, after the 44 message rows,
        // Notification_welcome_44. The name has to be built before the value is moved from below.
        std::string name = type + "_" + std::string(json::wire_tag(value)) + "_" + std::to_string(out.size());
        if (!read) {
            // Moving out of the row is fine because the continue skips all later uses of it.
            out.push_back(writes(std::move(name), std::move(value), std::move(written)));
            continue;
        }
        // Passes copies, not moves: the name is needed again for the final row, and the value and
        // text for the wider check.
        RoundTrip base = round_trip(name, value, written);
        // The other forms are worked out once, while the row is built, and stored in the check.
        // They are made from the text with the ids filled in, otherwise the readers would meet a
        // literal "$U" where an id belongs. The lambda owns copies of all it uses, because the
        // table is gone by the time the check runs. Capturing `value`, a structured binding, needs
        // C++20.
        auto check = [base, value, forms = other_forms<T>(with_ids(written))] {
            // A failed ASSERT inside the base check returns from that inner lambda alone, so the
            // other forms are still tried after it.
            base.check();
            for (auto const& form : forms) {
                // Adds the form being read to any failure message; without it, the report would
                // not tell which of the two shapes went wrong.
                SCOPED_TRACE(form);
                auto from_text = json::parse<T>(form);
                // On failure this leaves the whole check, which also keeps the dereference on the
                // next line from touching a failed result. Remaining forms of the row are then not
                // tried.
                ASSERT_TRUE(from_text) << from_text.error().to_string();
                EXPECT_TRUE(*from_text == value);
                // The parse is dereferenced unchecked: the form was produced by write_value, and
                // the text road has already read it successfully by this point. The temporary tree
                // lives until read_tree has returned.
                auto from_tree = json::read_tree<T>(*json::parse_value(form));
                ASSERT_TRUE(from_tree) << from_tree.error().to_string();
                EXPECT_TRUE(*from_tree == value);
            }
        };
        // Replaces the base row with the wider check under the same name, so each table row still
        // counts as one.
        out.push_back({std::move(name), std::move(check)});
    }
}

// Collects the rows of all eleven tables. The order matters only for the number at the end of each
// row's name.
std::vector<RoundTrip> every_kind() {
    std::vector<RoundTrip> out;
    add_kinds(out, "MessageContent", message_contents());
    add_kinds(out, "Notification", notifications());
    add_kinds(out, "SubOrderStatusDetail", status_details());
    add_kinds(out, "BillEvent", bill_events());
    add_kinds(out, "BillCategory", bill_categories());
    add_kinds(out, "ConversationSubject", subjects());
    add_kinds(out, "ProviderQualification", qualifications());
    add_kinds(out, "ConversationInteraction", interactions());
    // From here on the types are written but never read, so the flag is false. Passing true would
    // call for a reader for them.
    add_kinds(out, "ClientMessageContent", commands(), false);
    add_kinds(out, "SupplierSubOrderAction", sub_order_actions(), false);
    add_kinds(out, "ReviewDecision", review_decisions(), false);
    return out;
}

TEST(TaggedForms, EveryKindIsWrittenExactlyAndReadBackInEveryForm) {
    // One runner serves both sorts of row, as the difference lies inside the stored check: rows
    // from writes() compare text and stop there.
    for_each_row(every_kind(), check_round_trip);
}

// Counts distinct alternatives, not rows. Two rows of the same kind share an index() and fall
// together in the set, so extra rows with other payloads don't change the result.
template <class T> std::size_t kinds_covered(Table<T> const& table) {
    std::set<std::size_t> seen;
    for (auto const& [value, written] : table)
        seen.insert(value.index());
    return seen.size();
}

// The counts are literals, so they have to be raised together with the tables when a kind and its
// row are added. Removing the last row of a kind makes its line fail.
TEST(TaggedTables, HoldEveryKind) {
    EXPECT_EQ(kinds_covered(message_contents()), 44u);
    EXPECT_EQ(kinds_covered(notifications()), 7u);
    EXPECT_EQ(kinds_covered(status_details()), 3u);
    EXPECT_EQ(kinds_covered(bill_events()), 11u);
    EXPECT_EQ(kinds_covered(bill_categories()), 9u);
    EXPECT_EQ(kinds_covered(subjects()), 15u);
    EXPECT_EQ(kinds_covered(qualifications()), 5u);
    // The table has seven rows, but the two OperationsManagerSelection rows count once.
    EXPECT_EQ(kinds_covered(interactions()), 6u);
    EXPECT_EQ(kinds_covered(commands()), 23u);
    EXPECT_EQ(kinds_covered(sub_order_actions()), 3u);
    EXPECT_EQ(kinds_covered(review_decisions()), 2u);
}

// ---- the records that hold tagged values ---------------------------------------------

std::vector<RoundTrip> holders() {
    // One nanosecond past the second: all nine digits must survive both writing and reading, so a
    // clock type with coarser steps would lose the value.
    BillHistoryEntry const entry{id(M), bill_event::Settled{}, -500, 100,
                                 at("2024-05-01T12:30:00.000000001Z")};
    // Combines a plain record, a tagged value inside a record, an enumeration and a time, so that
    // its expected text can be put together from profile_json and application_json.
    ProviderCertificationListItem const item{
        9,   77, id(U), profile, application(), CertificationStatus::reviewing, at("2024-05-01T12:30:00Z"),
        true};
    // Each record is named in full because round_trip takes its type from the value it is given.
    // The times show how fractions are written: none for a whole second, three digits for .25,
    // which becomes .250, and nine for a single nanosecond. A missing author is null, and empty
    // lists are []. OutgoingMessage goes through writes() because its content is a client command,
    // a type that is not read here.
    return {
        round_trip("VisibleMessage_without_author",
                   VisibleMessage{1, id(M), 7, std::nullopt, message_content::StoreActivated{},
                                  at("2024-05-01T12:30:00Z")},
                   R"({"inbox_id":1,"id":"$M","conversation_id":7,"author_user_id":null,)"
                   R"("content":{"type":"store_activated"},"created_at":"2024-05-01T12:30:00Z"})"),
        round_trip(
            "MessageSyncResponse",
            MessageSyncResponse{
                {VisibleMessage{2, id(M), 7, id(U), message_content::ConversationTextSent{"hi"},
                                at("2024-05-01T12:30:00.25Z")}},
                2,
                true,
                at("2024-05-01T12:31:00Z")},
            R"({"items":[{"inbox_id":2,"id":"$M","conversation_id":7,"author_user_id":"$U","content":)"
            R"({"type":"conversation_text_sent","data":{"text":"hi"}},"created_at":"2024-05-01T12:30:00.250Z"}],)"
            R"("next_inbox_id":2,"has_more":true,"server_time":"2024-05-01T12:31:00Z"})"),
        round_trip("ConversationContext_empty", ConversationContext{}, R"({"active_interactions":[]})"),
        round_trip("ConversationContext",
                   ConversationContext{{conversation_interaction::StoreActivation{},
                                        conversation_interaction::StoreTeamInvitation{id(M), 5, id(U)}}},
                   R"({"active_interactions":[{"type":"store_activation"},{"type":"store_team_invitation",)"
                   R"("invitation_message_id":"$M","store_id":5,"invitee_user_id":"$U"}]})"),
        round_trip(
            "BillProjection_new",
            BillProjection{41, bill_category::Refund{40}, id(M), at("2024-05-01T12:30:00Z"), {}},
            R"({"bill_id":41,"category":{"type":"refund","source_bill_id":40},"created_message_id":"$M",)"
            R"("created_at":"2024-05-01T12:30:00Z","history":[]})"),
        round_trip(
            "BillProjection",
            BillProjection{41, bill_category::Task{3}, id(M), at("2024-05-01T12:30:00Z"), {entry}},
            R"({"bill_id":41,"category":{"type":"task","task_id":3},"created_message_id":"$M",)"
            R"("created_at":"2024-05-01T12:30:00Z","history":[{"message_id":"$M","event":{"type":"settled"},)"
            R"("amount_minor":-500,"frozen_amount_minor":100,"occurred_at":"2024-05-01T12:30:00.000000001Z"}]})"),
        round_trip("ProviderCertificationApplication", application(), application_json),
        round_trip(
            "ProviderCertificationListItem", item,
            R"({"certification_id":9,"conversation_id":77,"applicant_id":"$U","applicant":)" +
                std::string(profile_json) + R"(,"application":)" + application_json +
                R"(,"status":"reviewing","submitted_at":"2024-05-01T12:30:00Z","assigned_to_current_admin":true})"),
        writes("OutgoingMessage", OutgoingMessage{id(M), client_message_content::ActivateStore{}},
               R"({"id":"$M","content":{"type":"activate_store"}})"),
    };
}

TEST(TaggedForms, HoldersAreWrittenExactlyAndReadBack) {
    // Unlike the tables, these rows check just the written shape on both roads, without the
    // reordered and array forms.
    for_each_row(holders(), check_round_trip);
}

// ---- equality and copies ----------------------------------------------------------------

TEST(TaggedEquality, ComparesKindThenPayload) {
    using namespace message_content;
    // Kinds without a payload have nothing else to compare, so the same kind alone makes them
    // equal.
    EXPECT_EQ(MessageContent{ProductCategoriesChanged{}}, MessageContent{ProductCategoriesChanged{}});
    EXPECT_NE(MessageContent{ConversationClosed{}}, MessageContent{ProductCategoriesChanged{}});

    using namespace conversation_subject;
    // Same kind with another id, then the same id under another kind. The second pair holds equal
    // numbers in payloads of the same shape, so it differs by kind alone.
    EXPECT_NE(ConversationSubject{StoreOrders{1}}, ConversationSubject{StoreOrders{2}});
    EXPECT_NE(ConversationSubject{StoreOrders{1}}, ConversationSubject{StoreListings{1}});
    EXPECT_EQ(ConversationSubject{UserBills{}}, ConversationSubject{UserBills{}});

    using sub_order_status_detail::Shipment;
    // The detail is itself a tagged value, so this compares a kind nested inside a kind, first
    // with an empty payload.
    SubOrderStatusChanged const none{SubOrderStatus::shipped, sub_order_status_detail::None{}};
    EXPECT_EQ(MessageContent{none}, MessageContent{none});
    // The three values share status, detail kind and carrier; `other` differs just in the tracking
    // number. That difference lies two tagged levels down, so the comparison has to reach the
    // innermost payload to find it.
    MessageContent const shipped = SubOrderStatusChanged{SubOrderStatus::shipped, Shipment{"UPS", "1"}};
    MessageContent const same = SubOrderStatusChanged{SubOrderStatus::shipped, Shipment{"UPS", "1"}};
    MessageContent const other = SubOrderStatusChanged{SubOrderStatus::shipped, Shipment{"UPS", "2"}};
    EXPECT_EQ(shipped, same);
    EXPECT_NE(shipped, other);

    using conversation_interaction::OperationsManagerSelection;
    // Same two ids in the opposite order. Candidate lists compare as sequences, not as sets, so
    // the order counts.
    ConversationInteraction const ordered = OperationsManagerSelection{id(M), {id(U), id(M)}};
    ConversationInteraction const reordered = OperationsManagerSelection{id(M), {id(M), id(U)}};
    EXPECT_NE(ordered, reordered);
}

// Uses the order payload because it nests deeply: a list inside a definition inside a message. A
// copy that shared any of this storage would let the change below show through in the original.
TEST(TaggedEquality, CopyOfMessageContentSharesNothing) {
    MessageContent const original = message_content::OrderUploaded{41, order()};
    MessageContent copy = original;
    // std::get throws if the value holds another kind, and lines[0] exists because order() always
    // puts in one line.
    std::get<message_content::OrderUploaded>(copy).definition.lines[0].name = "changed";
    EXPECT_EQ(std::get<message_content::OrderUploaded>(original).definition.lines[0].name, "N");
    // Also shows that equality looks into the lines, since the changed name is the sole difference
    // between the two.
    EXPECT_NE(copy, original);
}

} // namespace
} // namespace storvane::domain::testing
