#pragma once

// Internal to the worlds: the cast, the catalogue, and the builder that the
// four role worlds share.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "World.h"
#include "domain/Replies.h"
#include "domain/VisibleMessage.h"
#include "json/Value.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

namespace storvane::test_support {

// What a world keeps for answering commands: the signed-in user, the people
// with profiles, the ids to hand out next, and the administrator's lists.
struct WorldState {
    WorldRole role = WorldRole::merchant;
    uuid::Uuid me;
    std::int64_t account_conversation = 0;
    std::map<uuid::Uuid, domain::UserProfile> people;
    std::int64_t next_conversation = 0;
    std::int64_t next_store = 0;
    std::int64_t next_group = 0;
    std::int64_t next_order = 0;
    std::int64_t next_product = 0;
    std::int64_t next_certification = 0;
    std::vector<domain::ProviderCertificationListItem> certifications;
    std::vector<domain::ProductCategory> categories;
};

namespace world {

namespace content = domain::message_content;
namespace subject = domain::conversation_subject;
using MemberRole = domain::ConversationMemberRole;

struct Person {
    uuid::Uuid id;
    domain::UserProfile profile;
};

// Everybody who appears in some world.
struct Cast {
    Person clara;                                          // merchant
    Person ada, sam, lena, kenji, maria, tom, noor, felix; // providers
    Person owen, priya;                                    // merchants in the provider's world
    Person jonas;                                          // supplier
    Person rosa, ines;                                     // administrators
};
Cast const& cast();

// The service's product categories, the same in every world: eight active,
// one retired.
std::vector<domain::ProductCategory> const& catalog();

// The conversations every account has, with the same ids in every world.
inline constexpr std::int64_t account_conversation = 11;
inline constexpr std::int64_t notifications_conversation = 12;
inline constexpr std::int64_t bills_conversation = 13;
inline constexpr std::int64_t products_conversation = 14;

// One line of a conversation: `days` before the world's day, at hh:mm UTC.
struct Line {
    int days;
    int hour;
    int minute;
    Person const* author;
    std::string_view text;
};

// A store as the world leaves it, for the summary.
struct StoreFacts {
    std::int64_t store_id = 0;
    domain::StoreDefinition definition;
    std::string_view status; // configuring_categories, selecting_manager, configuring_team, active
    std::int64_t conversation_id = 0;
    std::vector<std::int64_t> category_ids;
};

// Builds one world's inbox in time order and its summary. Messages may be
// added in any order: they are put in order of their times (the order of
// adding among equal times) when the world is finished, and only then get
// their inbox ids.
class WorldBuilder {
  public:
    WorldBuilder(WorldRole role, time::Timestamp today, Person const& me, std::string password);

    Person const& me() const { return me_; }
    time::Timestamp at(int days, int hour, int minute) const;

    // The account's own conversations (configuration, notifications, bills,
    // and products for a supplier), its registration and the categories.
    void open_account(domain::UserRole role, int days);

    // A conversation created at `when` with its first members.
    void open(std::int64_t conversation, domain::ConversationSubject about, time::Timestamp when,
              std::vector<std::pair<Person const*, MemberRole>> members);
    void join(std::int64_t conversation, Person const& person, MemberRole role, time::Timestamp when);
    // A message; `author` null for the service's own. Gives its id.
    uuid::Uuid post(std::int64_t conversation, Person const* author, domain::MessageContent message,
                    time::Timestamp when);
    void say(std::int64_t conversation, std::span<Line const> lines);

    void notify(domain::Notification notification, time::Timestamp when);
    void bill(std::int64_t bill_id, domain::BillCategory category, time::Timestamp when);
    void bill_update(std::int64_t bill_id, domain::BillEvent event, std::int64_t amount_minor,
                     std::int64_t frozen_minor, time::Timestamp when);
    void credit_limit(std::int64_t amount_minor, time::Timestamp when);

    // Somebody the workspace may come across without sharing a conversation.
    void know(Person const& person);
    // A fresh message id, the same on every build.
    uuid::Uuid next_id();

    // Summary entries.
    void store(StoreFacts facts);
    void group(std::int64_t store_id, domain::StoreGroup group);
    void fact(std::string key, json::Value value);
    void hint(std::string key, json::Value value);

    // Messages so far.
    std::size_t size() const { return pending_.size(); }

    WorldState& state() { return *state_; }
    World finish();

  private:
    struct Pending {
        time::Timestamp when;
        domain::VisibleMessage message;
    };
    struct ConversationFacts {
        domain::ConversationSubject about;
        std::int64_t displayed = 0;
        std::int64_t unread = 0;
        std::int64_t texts = 0;
        std::string last_text;
    };
    struct BillFacts {
        domain::BillCategory category;
        std::int64_t amount_minor = 0;
        std::int64_t frozen_minor = 0;
        time::Timestamp activity;
        std::int64_t updates = 0;
    };

    json::Value summary() const;

    WorldRole role_;
    time::Timestamp today_;
    Person me_;
    std::string password_;
    std::uint64_t id_seed_;
    std::vector<Pending> pending_;
    std::map<std::int64_t, ConversationFacts> conversations_;
    std::map<std::int64_t, BillFacts> bills_;
    std::vector<std::string> notification_kinds_;
    std::int64_t credit_limit_ = 0;
    std::vector<StoreFacts> stores_;
    std::vector<std::pair<std::int64_t, domain::StoreGroup>> groups_;
    json::Value::Object facts_;
    json::Value::Object hints_;
    std::shared_ptr<WorldState> state_;
};

// Small pieces of the summary.
json::Value text(std::string_view value);
json::Value number(std::int64_t value);
json::Value person_value(Person const& person);
json::Value object(json::Value::Object members);
json::Value array(json::Value::Array items);

// Domain values the worlds write often.
domain::StoreDefinition store_definition(domain::StorePlatform platform, std::string_view name,
                                         std::string_view url, std::optional<std::string_view> direction);
domain::StoreGroup store_group(std::int64_t id, domain::StoreGroupKind kind, std::string_view name,
                               std::vector<domain::StoreGroupMemberShare> members);
// An order shipped in the US, with 8% tax on the goods and the shipping.
domain::MerchantOrderDefinition
merchant_order(std::string_view external_id, time::Timestamp placed_at, std::string_view recipient,
               std::string_view line1, std::string_view city, std::string_view region,
               std::string_view postal_code, std::vector<domain::MerchantOrderLine> lines,
               std::int64_t shipping_minor, std::optional<std::string> note = std::nullopt);

// A provider's certification application and, once an administrator has
// claimed it, its review.
struct Certification {
    std::int64_t certification_id = 0;
    std::int64_t conversation_id = 0;
    Person const* applicant = nullptr;
    domain::ProviderCertificationApplication application;
    domain::CertificationStatus status = domain::CertificationStatus::pending;
    Person const* reviewer = nullptr; // none while pending
    int days = 0;                     // submitted this many days before the world's day
    std::vector<Line> talk;           // after the claim, which comes two days later
    std::string_view rejection;       // the reason, for a rejected one
};

// Every application: Ada Moreau's three (the provider's own) first, then
// the others that the administrator's list shows.
std::vector<Certification> const& certifications();
// The review conversation as its applicant and its reviewer see it: the
// application, the claim, the talk, and the decision four days after.
void certification_story(WorldBuilder& w, Certification const& certification);

// Harbor Linen Co., the store that Clara Whitfield owns and Ada Moreau
// manages: the same history in the merchant's and the provider's world.
void harbor_linen_story(WorldBuilder& w);

// The four worlds.
World merchant_world(time::Timestamp today, std::size_t messages = 0);
World provider_world(time::Timestamp today);
World supplier_world(time::Timestamp today);
World admin_world(time::Timestamp today);

} // namespace world

} // namespace storvane::test_support
