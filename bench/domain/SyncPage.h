#pragma once

// A realistic page of the message synchronisation reply: 500 messages of
// mixed kinds in the proportions an active merchant's inbox shows (mostly
// text, then orders, bills and sub-orders, a few set-up and unit kinds),
// written by the program's own writer, so "type" comes before "data".

#include <cstdint>
#include <random>
#include <string>

#include "domain/Payloads.h"

namespace storvane::bench {

inline std::string sync_page(std::size_t count = 500, std::uint32_t seed = 7) {
    using namespace domain;
    std::mt19937 random(seed);
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    auto some_id = [&] {
        uuid::Uuid id;
        for (auto& b : id.bytes)
            b = static_cast<std::uint8_t>(random());
        return id;
    };
    auto words = [&](int max_words) {
        static char const* const vocabulary[] = {"order", "ship", "today", "mug", "thanks", "please", "check",
                                                 "café", "label", "\"urgent\"", "stock", "price", "tracking"};
        std::string text;
        for (int k = pick(max_words) + 1; k > 0; --k) {
            if (!text.empty())
                text += ' ';
            text += vocabulary[pick(13)];
        }
        return text;
    };
    auto profile = [&] { return UserProfile{words(2), "user" + std::to_string(pick(1000)) + "@example.com", std::nullopt}; };
    auto store = [&] { return StoreDefinition{StorePlatform::shopify, words(2), "https://shop.example/" + words(1), words(8)}; };
    auto product = [&] {
        return SupplierProductDefinition{pick(40), words(3), "SKU-" + std::to_string(pick(100000)), words(12),
                                         pick(20000), pick(500), pick(2) == 0};
    };

    auto content = [&]() -> MessageContent {
        using namespace message_content;
        int roll = pick(100);
        if (roll < 40)
            return ConversationTextSent{words(30)};
        if (roll < 50) {
            MerchantOrderDefinition order{"ETSY-" + std::to_string(pick(1000000)),
                                          time::Timestamp{1714566600 + pick(100000), 0},
                                          "buyer@example.com",
                                          {words(2), "12 Harbour Road", std::nullopt, "Portland", "OR", "97201", "US"},
                                          {},
                                          500,
                                          120,
                                          0,
                                          0,
                                          std::nullopt};
            for (int k = pick(4) + 1; k > 0; --k)
                order.lines.push_back({"SKU-" + std::to_string(pick(1000)), words(3), pick(5) + 1, pick(9000) + 100});
            return OrderUploaded{pick(100000), std::move(order)};
        }
        if (roll < 60)
            return BillUpdated{pick(100000), bill_event::Adjusted{words(6)}, -pick(100000), pick(5000)};
        if (roll < 65)
            return BillCreated{pick(100000), bill_category::Sale{pick(100000)}};
        if (roll < 70)
            return NotificationPublished{notification::FundsActionRequired{{pick(100000), "USD"}, {pick(1000), "USD"}}};
        if (roll < 75)
            return ConversationMemberAdded{some_id(), {ConversationMemberRole::team_member,
                                                       {ConversationScope::read, ConversationScope::write},
                                                       HistoryPolicy::full_conversation}};
        if (roll < 80)
            return SubOrderStatusChanged{SubOrderStatus::shipped, sub_order_status_detail::Shipment{"UPS", "1Z" + std::to_string(pick(1000000))}};
        if (roll < 85)
            return SupplierProductUpdated{pick(1000), product()};
        if (roll < 88)
            return StoreGroupMembersChanged{pick(100), {{some_id(), 6000}, {some_id(), 4000}}};
        if (roll < 91)
            return ConversationCreated{conversation_subject::StoreOrders{pick(1000)}};
        if (roll < 93)
            return OperationsManagerCandidatesPresented{{{some_id(), {1, 2, 3}}, {some_id(), {4}}}};
        if (roll < 96)
            return ProductCategoryUpdated{{pick(50), {words(2), words(10)}, true, pick(100)}};
        if (roll < 98)
            return UserProfileUpdated{profile()};
        if (roll < 99)
            return StoreTeamInvitation{pick(1000), store()};
        return StoreActivated{};
    };

    MessageSyncResponse page;
    for (std::size_t k = 0; k < count; ++k)
        page.items.push_back({static_cast<std::int64_t>(k + 1), some_id(), pick(200), some_id(), content(),
                              time::Timestamp{1714566600 + static_cast<std::int64_t>(k), static_cast<std::uint32_t>(pick(1000)) * 1000000}});
    page.next_inbox_id = static_cast<std::int64_t>(count);
    page.has_more = true;
    page.server_time = {1714570000, 0};
    return json::to_json(page);
}

} // namespace storvane::bench
