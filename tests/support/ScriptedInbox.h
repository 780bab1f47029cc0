#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace storvane::test_support {

// A signed-in merchant's inbox, written as the service writes it, in which
// every message is one that the projector accepts at its place: the user's
// own conversations come first, then stores, their members, texts and
// orders, notifications, bills created and updated, supplier products,
// sub-orders and their status changes, and now and then a
// product-categories-changed signal. Deterministic: the same seed gives the
// same messages, however they are split into calls.
class ScriptedInbox {
  public:
    explicit ScriptedInbox(std::uint64_t seed);

    // The next `count` messages as VisibleMessage JSON, with inbox ids that
    // follow the previous call's.
    std::vector<std::string> next(std::size_t count);

    // Every user who has joined a conversation so far, with a profile as
    // UserProfile JSON, for the service's /users route.
    std::vector<std::pair<std::string, std::string>> const& profiles() const { return profiles_; }

    // Product categories as ProductCategory JSON, revision after revision,
    // one for each product-categories-changed signal so far.
    std::vector<std::string> const& categories() const { return categories_; }

    // The inbox id of the last message handed out (they count from 1).
    std::int64_t last_inbox_id() const { return returned_; }

  private:
    std::uint64_t next_random();
    std::uint64_t below(std::uint64_t bound) { return next_random() % bound; }
    std::string user();
    std::string message(std::int64_t conversation_id, bool authored, std::string content_json);
    void script_opening(std::vector<std::string>& out);
    void script_store(std::vector<std::string>& out);
    void script_one(std::vector<std::string>& out);

    std::uint64_t random_;
    std::int64_t inbox_id_ = 0;
    std::int64_t returned_ = 0;
    std::vector<std::string> pending_;
    std::int64_t clock_seconds_ = 1'714'521'600; // 2024-05-01
    std::int64_t next_conversation_ = 1;
    std::string current_user_;
    std::vector<std::string> members_;
    std::vector<std::int64_t> store_conversations_;
    std::vector<std::int64_t> bills_;
    std::vector<std::int64_t> sub_order_conversations_;
    std::int64_t next_bill_ = 9000;
    std::int64_t next_order_ = 700'000;
    std::int64_t next_sub_order_ = 40;
    std::int64_t next_store_ = 1000;
    std::int64_t category_revision_ = 0;
    std::vector<std::pair<std::string, std::string>> profiles_;
    std::vector<std::string> categories_;
};

// The conversation ids of the user's own conversations in every script.
inline constexpr std::int64_t scripted_user_config_conversation = 1;
inline constexpr std::int64_t scripted_notifications_conversation = 2;
inline constexpr std::int64_t scripted_bills_conversation = 3;
inline constexpr std::int64_t scripted_products_conversation = 4;

} // namespace storvane::test_support
