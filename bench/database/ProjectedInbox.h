/*
 * Generates messages and rewrites their ids and conversations so that they refer to rows the
 * account already holds or to bills that earlier messages created. The account and the messages
 * are made by separate functions that share only the constants and the conversation formulas here,
 * so a change to one of these must suit both. The account has to be in the file before the
 * messages are applied, and the messages must be applied in their order.
 */
#pragma once

// An inbox for the projector benchmark: the service's mix of messages from
// the synchronisation page generator, each fitted into one consistent
// account so that the projector applies every one of them, and a fresh
// database file holding that account before the first message.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/SyncPage.h"
#include "database/LocalSchema.h"
#include "domain/Payloads.h"
#include "sqlite/Connection.h"
#include "sqlite/Transaction.h"

namespace storvane::bench {

namespace inbox {

namespace kind = domain::message_content;

// The four conversations that exist once for the whole account have small fixed ids, far below the
// computed ones.
inline constexpr std::int64_t user_config_conversation = 1;
inline constexpr std::int64_t bill_conversation = 2;
inline constexpr std::int64_t notification_conversation = 3;
inline constexpr std::int64_t product_conversation = 4;
inline constexpr std::int64_t store_count = 50;
inline constexpr std::int64_t first_store = 1000;
inline constexpr std::int64_t sub_order_count = 100;
// Must cover the group ids that the page generator draws, 0 to 2,999, because projected_inbox
// leaves those ids as they are.
inline constexpr std::int64_t group_count = 3000;
// Bills open before the inbox starts; later updates go to the bills the
// inbox created.
inline constexpr std::int64_t first_bill = 90'000;
// These bills take the ids 90,000 to 90,199; bills created by messages are numbered from 90,200.
inline constexpr std::int64_t bill_count = 200;
// How far back an update's bill was created, at most, in created bills.
inline constexpr std::size_t recent_bills = 100;

// Each kind of conversation has its own block of 10,000 ids. Store 1007 has 11,007, 21,007 and
// 31,007, sub-orders begin at 40,000 and newly created conversations at 50,000, so no two meet as
// long as the store and sub-order counts stay small.
inline std::int64_t build_conversation(std::int64_t store) {
    return 10'000 + store;
}
inline std::int64_t config_conversation(std::int64_t store) {
    return 20'000 + store;
}
inline std::int64_t order_conversation(std::int64_t store) {
    return 30'000 + store;
}
inline std::int64_t sub_order_conversation(std::int64_t sub_order) {
    return 40'000 + sub_order;
}

// Sets only the last byte, so n should stay between 0 and 255: 256 would give the same id as 0.
inline uuid::Uuid user(int n) {
    uuid::Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return id;
}

// The values fill ?1, ?2 and so on in the order given. A failed statement throws, so the set-up
// never goes on with part of the account.
template <class... Values>
void run(sqlite::Connection& connection, std::string_view sql, Values const&... values) {
    if (!connection.execute(sql, values...)) throw std::runtime_error("the account could not be written");
}

} // namespace inbox

// Moves each generated message into the conversation that its kind belongs
// to, and gives created bills ids of their own.
inline std::vector<domain::VisibleMessage> projected_inbox(std::size_t count, std::size_t page_size) {
    using namespace inbox;
    std::vector<domain::VisibleMessage> messages;
    // One writer serves all the pages. A new one for each page would repeat the same messages, as
    // the seed is the same.
    SyncPageWriter writer(20240501);
    // The page size must be above zero, or the pages stay empty and the loop never ends.
    while (messages.size() < count) {
        auto page = domain::parse_message_sync_response(writer.page(page_size));
        if (!page) throw std::runtime_error("the generated page does not read");
        for (auto& message : page->items)
            messages.push_back(std::move(message));
    }
    // The last page can overshoot: 1,200 messages in pages of 500 are generated as 1,500 and cut
    // back.
    messages.resize(count);

    // An inbox is in time order: a bill is updated after it was created,
    // mostly soon after.
    std::vector<std::int64_t> created_bills;
    // Starting with the account's own bills means the list is never empty, so an update that comes
    // before any creation still has a bill to name.
    for (auto bill = first_bill; bill < first_bill + bill_count; ++bill)
        created_bills.push_back(bill);

    for (std::size_t k = 0; k < messages.size(); ++k) {
        auto& message = messages[k];
        // Numbers the messages from 1 without gaps, replacing ids that can repeat between
        // generated pages.
        message.inbox_id = static_cast<std::int64_t>(k) + 1;
        // Goes round the stores by position: message 57 belongs to store 1007.
        auto const store = first_store + static_cast<std::int64_t>(k) % store_count;
        auto& content = message.content;
        if (auto* bill = std::get_if<kind::BillCreated>(&content)) {
            // The position makes the id unique, and the offset keeps it clear of the account's own
            // bills: position 12 gives 90,212.
            bill->bill_id = first_bill + bill_count + static_cast<std::int64_t>(k);
            created_bills.push_back(bill->bill_id);
            message.conversation_id = bill_conversation;
        } else if (auto* update = std::get_if<kind::BillUpdated>(&content)) {
            // The id from the generator serves only as a random number here: 93,457 gives 57, so
            // the update goes to the bill 57 places before the newest. The smaller of the two
            // bounds keeps the index inside the list.
            auto const back =
                static_cast<std::size_t>(update->bill_id) % std::min(recent_bills, created_bills.size());
            update->bill_id = created_bills[created_bills.size() - 1 - back];
            message.conversation_id = bill_conversation;
        } else if (std::holds_alternative<kind::NotificationPublished>(content)) {
            message.conversation_id = notification_conversation;
        } else if (std::holds_alternative<kind::SupplierProductCreated>(content)) {
            message.conversation_id = product_conversation;
        } else if (std::holds_alternative<kind::SubOrderStatusChanged>(content)) {
            // Picks one of the sub-orders that open_account writes, by the same formula for its
            // conversation.
            message.conversation_id = sub_order_conversation(static_cast<std::int64_t>(k) % sub_order_count);
        } else if (std::holds_alternative<kind::ConversationCreated>(content)) {
            // The position gives each created conversation an id that no other message creates and
            // the account does not hold.
            message.conversation_id = 50'000 + static_cast<std::int64_t>(k);
        } else if (std::holds_alternative<kind::StoreCreated>(content) ||
                   std::holds_alternative<kind::OperationsManagerCandidatesPresented>(content)) {
            message.conversation_id = build_conversation(store);
        } else if (std::holds_alternative<kind::StoreServiceAgreementProposed>(content) ||
                   std::holds_alternative<kind::StoreActivated>(content)) {
            message.conversation_id = config_conversation(store);
            // The generator leaves some messages without an author. User 3 is one of the three
            // members that open_account gives each of the store's conversations.
            if (!message.author_user_id) message.author_user_id = user(3);
        } else {
            // Texts, orders, new members, group changes and profile updates all go to the store's
            // order conversation.
            message.conversation_id = order_conversation(store);
        }
    }
    return messages;
}

// A new database file with the account that the inbox above belongs to: a
// merchant with stores, their conversations and members, sub-orders, groups
// and a few open bills.
inline sqlite::Connection open_account(std::filesystem::path const& path) {
    using namespace inbox;
    // A log left beside a removed file would be read into the new one.
    for (char const* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path.string() + suffix);
    auto connection = sqlite::Connection::open(path);
    if (!connection || !database::prepare_local_schema(*connection))
        throw std::runtime_error("the database could not be prepared");
    // All the rows go in under one transaction, several thousand of them, so the file is committed
    // once and not for each row.
    auto transaction = sqlite::Transaction::begin_immediate(*connection);
    if (!transaction) throw std::runtime_error("the database is locked");

    auto conversation = [&](std::int64_t id, domain::ConversationSubject subject) {
        run(*connection,
            "INSERT INTO conversation_projection (conversation_id, subject_json, context_json) "
            "VALUES (?1, ?2, ?3)",
            id, domain::conversation_subject_to_json(subject),
            domain::conversation_context_to_json(domain::ConversationContext{}));
    };
    // Each member is written as an owner, with the user id as text.
    auto member = [&](std::int64_t conversation_id, uuid::Uuid const& user_id) {
        run(*connection,
            "INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json) "
            "VALUES (?1, ?2, ?3)",
            conversation_id, user_id.to_string(),
            domain::membership_metadata_to_json({domain::ConversationMemberRole::owner, {}, {}}));
    };
    namespace subject = domain::conversation_subject;
    conversation(user_config_conversation, subject::UserConfig{});
    member(user_config_conversation, user(1));
    conversation(bill_conversation, subject::UserBills{});
    conversation(notification_conversation, subject::UserNotifications{});
    conversation(product_conversation, subject::SupplierProducts{});
    run(*connection, "INSERT INTO current_user_projection (slot, role, profile_json) VALUES (1, ?1, ?2)",
        "merchant", domain::user_profile_to_json({"Mia", "mia@mail.example", std::nullopt}));

    // Turned into JSON once, before the loop, as all the stores share the same definition.
    auto const definition = domain::store_definition_to_json(
        {domain::StorePlatform::etsy, "Juniper & Clay", "https://etsy.example/shop/1", std::nullopt});
    for (auto store = first_store; store < first_store + store_count; ++store) {
        conversation(build_conversation(store), subject::BuildStore{store});
        conversation(config_conversation(store), subject::StoreConfig{store});
        conversation(order_conversation(store), subject::StoreOrders{store});
        // Three users in three conversations make nine member rows for each store.
        for (auto id : {build_conversation(store), config_conversation(store), order_conversation(store)})
            for (int n : {1, 2, 3})
                member(id, user(n));
        run(*connection,
            "INSERT INTO store_projection (store_id, definition_json, status, category_ids_json, "
            "conversation_id) VALUES (?1, ?2, 'active', '[3,17]', ?3)",
            store, definition, config_conversation(store));
    }
    // The ids run from 0 to 99, the same range that projected_inbox reaches with its modulo.
    for (std::int64_t sub_order = 0; sub_order < sub_order_count; ++sub_order) {
        conversation(sub_order_conversation(sub_order), subject::SubOrder{sub_order});
        run(*connection,
            "INSERT INTO sub_order_projection (sub_order_id, conversation_id, definition_json, status, "
            "status_detail_json, updated_at) VALUES (?1, ?2, ?3, 'pending', ?4, ?5)",
            sub_order, sub_order_conversation(sub_order),
            domain::sub_order_definition_to_json(
                {7, "Juniper & Clay", "Alex", "1 Maple Street", {}, std::nullopt}),
            domain::sub_order_status_detail_to_json(domain::sub_order_status_detail::None{}),
            "2024-05-01T00:00:00+00:00");
    }
    // Groups are dealt out to the stores in turn, 60 to each: group 57 goes to store 1007.
    for (std::int64_t group = 0; group < group_count; ++group)
        run(*connection,
            "INSERT INTO store_group_projection (group_id, store_id, group_json) VALUES (?1, ?2, ?3)", group,
            first_store + group % store_count,
            domain::store_group_to_json({group, {domain::StoreGroupKind::custom, "Team"}, {}}));
    // Written before any message is applied, since the earliest updates can name these bills.
    for (auto bill = first_bill; bill < first_bill + bill_count; ++bill)
        run(*connection, "INSERT INTO bill_projection (bill_id, bill_json) VALUES (?1, ?2)", bill,
            domain::bill_projection_to_json(
                {bill, domain::bill_category::Sale{bill}, user(9), {1'714'521'600, 0}, {}}));
    // The commit comes before the connection is moved out, as the transaction was begun on the
    // object that is moved from.
    if (!transaction->commit()) throw std::runtime_error("the account could not be committed");
    // The connection sits inside the result object, so the return would not move it without being
    // told to.
    return std::move(*connection);
}

} // namespace storvane::bench
