#include "database/MemberQueries.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "database/ConversationQueries.h"
#include "domain/Payloads.h"

namespace storvane::database {

namespace subject = domain::conversation_subject;

namespace {

StoreResult<std::optional<domain::UserProfile>> read_profile_column(sqlite::Statement const& query,
                                                                    int index) {
    auto text = SV_TRY(query.column_optional_text(index));
    if (!text) return std::nullopt;
    return SV_TRY(domain::parse_user_profile_column(*text));
}

struct MemberRow {
    std::int64_t conversation_id = 0;
    uuid::Uuid user_id;
    // In MemberRows::profiles.
    std::optional<std::size_t> profile;
};

// Every member row, with the profiles they hold parsed once per distinct
// text: a user's profile is the same in each of their conversations, so the
// rows are many and the texts few.
struct MemberRows {
    std::vector<MemberRow> rows;
    std::vector<domain::UserProfile> profiles;
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

StoreResult<MemberRows> load_member_rows(sqlite::Connection& connection) {
    MemberRows read;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> parsed;
    auto query = SV_TRY(connection.prepare(
        "SELECT conversation_id, user_id, profile_json FROM conversation_member_projection"));
    while (SV_TRY(query.step())) {
        MemberRow row;
        row.conversation_id = SV_TRY(query.column_int64(0));
        auto user_id = parse_user_id_column(SV_TRY(query.column_text_view(1)));
        if (!user_id) return refuse("invalid conversation member id: " + user_id.error().message);
        row.user_id = *user_id;
        if (!SV_TRY(query.column_is_null(2))) {
            auto const text = SV_TRY(query.column_text_view(2));
            auto found = parsed.find(text);
            if (found == parsed.end()) {
                read.profiles.push_back(SV_TRY(domain::parse_user_profile_column(text)));
                found = parsed.emplace(std::string(text), read.profiles.size() - 1).first;
            }
            row.profile = found->second;
        }
        read.rows.push_back(row);
    }
    return read;
}

} // namespace

bool is_contact_subject(domain::ConversationSubject const& subject) {
    return !(std::holds_alternative<subject::UserConfig>(subject) ||
             std::holds_alternative<subject::UserNotifications>(subject) ||
             std::holds_alternative<subject::UserBills>(subject) ||
             std::holds_alternative<subject::NotificationBroadcast>(subject) ||
             std::holds_alternative<subject::EventBroadcast>(subject));
}

StoreResult<std::vector<ConversationMember>> load_conversation_members(sqlite::Connection& connection,
                                                                       std::int64_t conversation_id) {
    std::vector<ConversationMember> members;
    auto query = SV_TRY(
        connection.prepare("SELECT user_id, metadata_json, profile_json FROM "
                           "conversation_member_projection WHERE conversation_id = ?1 ORDER BY user_id",
                           conversation_id));
    while (SV_TRY(query.step())) {
        ConversationMember member;
        member.user_id = SV_TRY(parse_user_id_column(SV_TRY(query.column_text_view(0))));
        member.metadata = SV_TRY(domain::parse_membership_metadata_column(SV_TRY(query.column_text_view(1))));
        member.profile = SV_TRY(read_profile_column(query, 2));
        members.push_back(std::move(member));
    }
    return members;
}

StoreResult<std::vector<ConversationContact>>
load_conversation_contacts(sqlite::Connection& connection, std::span<ConversationSummary const> summaries) {
    std::unordered_map<std::int64_t, domain::ConversationSubject const*> subjects;
    for (auto const& summary : summaries)
        subjects.emplace(summary.conversation_id, &summary.subject);
    auto const [rows, parsed] = SV_TRY(load_member_rows(connection));

    // The user is a member of their own configuration conversation, and is
    // never their own contact.
    std::unordered_set<uuid::Uuid> excluded;
    for (auto const& row : rows) {
        auto found = subjects.find(row.conversation_id);
        if (found != subjects.end() && std::holds_alternative<subject::UserConfig>(*found->second))
            excluded.insert(row.user_id);
    }

    // A contact's profile is that of their last row.
    std::map<uuid::Uuid, std::pair<std::size_t, std::set<std::int64_t>>> gathered;
    for (auto const& row : rows) {
        auto found = subjects.find(row.conversation_id);
        if (!row.profile || found == subjects.end() || excluded.contains(row.user_id) ||
            !is_contact_subject(*found->second))
            continue;
        auto& contact = gathered[row.user_id];
        contact.first = *row.profile;
        contact.second.insert(row.conversation_id);
    }
    MemberProfiles profiles;
    for (auto& [user_id, contact] : gathered)
        profiles.emplace_hint(profiles.end(), user_id,
                              MemberProfile{parsed[contact.first], std::move(contact.second)});

    auto contacts = collect_member_profiles(std::move(profiles));
    sort_conversation_contacts(contacts);
    return contacts;
}

StoreResult<std::vector<ConversationContact>> load_all_conversation_members(sqlite::Connection& connection) {
    // The subjects alone: the contacts need no activity or unread counts,
    // and the pages that show contacts read the summaries on their own.
    std::vector<ConversationSummary> subjects;
    auto query =
        SV_TRY(connection.prepare("SELECT conversation_id, subject_json FROM conversation_projection"));
    while (SV_TRY(query.step()))
        subjects.push_back({.conversation_id = SV_TRY(query.column_int64(0)),
                            .subject = SV_TRY(domain::parse_conversation_subject_column(
                                SV_TRY(query.column_text_view(1))))});
    return load_conversation_contacts(connection, subjects);
}

StoreResult<std::optional<uuid::Uuid>> load_current_user_id(sqlite::Connection& connection) {
    // Found by the subject's text as the projector stores it, not through
    // the summaries, which read every conversation to find this one: pages
    // ask at every reload.
    auto query = SV_TRY(
        connection.prepare("SELECT conversation_id FROM conversation_projection WHERE subject_json = ?1",
                           domain::conversation_subject_to_json(subject::UserConfig{})));
    std::vector<ConversationSummary> own;
    while (SV_TRY(query.step()))
        own.push_back({.conversation_id = SV_TRY(query.column_int64(0)), .subject = subject::UserConfig{}});
    if (own.empty()) return std::nullopt;
    // Of several, the first in display order, as in the summaries.
    if (own.size() > 1) {
        for (auto& summary : own)
            summary.last_message_at = SV_TRY(load_last_message_at(connection, summary.conversation_id));
        sort_conversation_summaries(own);
    }
    auto members = SV_TRY(load_conversation_members(connection, own.front().conversation_id));
    if (members.empty()) return std::nullopt;
    return members.front().user_id;
}

std::vector<ConversationContact> collect_member_profiles(MemberProfiles profiles) {
    std::vector<ConversationContact> contacts;
    contacts.reserve(profiles.size());
    for (auto& [user_id, gathered] : profiles)
        contacts.push_back({user_id,
                            std::move(gathered.profile),
                            {gathered.conversation_ids.begin(), gathered.conversation_ids.end()}});
    return contacts;
}

void sort_conversation_contacts(std::vector<ConversationContact>& contacts) {
    // std::string compares as unsigned bytes, which is UTF-8's code point order.
    std::ranges::stable_sort(contacts, {}, [](ConversationContact const& contact) -> std::string const& {
        return contact.profile.display_name;
    });
}

} // namespace storvane::database
