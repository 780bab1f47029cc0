#include "database/MemberQueries.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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
    std::optional<domain::UserProfile> profile;
};

StoreResult<std::vector<MemberRow>> load_member_rows(sqlite::Connection& connection) {
    std::vector<MemberRow> rows;
    auto query = SV_TRY(connection.prepare(
        "SELECT conversation_id, user_id, profile_json FROM conversation_member_projection"));
    while (SV_TRY(query.step())) {
        MemberRow row;
        row.conversation_id = SV_TRY(query.column_int64(0));
        auto user_id = parse_user_id_column(SV_TRY(query.column_text_view(1)));
        if (!user_id) return refuse("invalid conversation member id: " + user_id.error().message);
        row.user_id = *user_id;
        row.profile = SV_TRY(read_profile_column(query, 2));
        rows.push_back(std::move(row));
    }
    return rows;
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
    auto rows = SV_TRY(load_member_rows(connection));

    // The user is a member of their own configuration conversation, and is
    // never their own contact.
    std::unordered_set<uuid::Uuid> excluded;
    for (auto const& row : rows) {
        auto found = subjects.find(row.conversation_id);
        if (found != subjects.end() && std::holds_alternative<subject::UserConfig>(*found->second))
            excluded.insert(row.user_id);
    }

    MemberProfiles profiles;
    for (auto& row : rows) {
        auto found = subjects.find(row.conversation_id);
        if (!row.profile || found == subjects.end() || excluded.contains(row.user_id) ||
            !is_contact_subject(*found->second))
            continue;
        auto& contact = profiles[row.user_id];
        contact.profile = std::move(*row.profile);
        contact.conversation_ids.insert(row.conversation_id);
    }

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
