#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "database/StoreError.h"
#include "sqlite/Connection.h"
#include "uuid/Uuid.h"

// The conversation list with its contacts, read again at every change of
// the conversations. A message or a read mark changes only the activity and
// the unread counts; the subjects and the members, whose parsing is most of
// a full read, are kept from the previous read while their tables' change
// counts stay the same.
namespace storvane::database {

struct ConversationList {
    std::vector<ConversationSummary> summaries;
    // Contacts that do not read leave the conversations shown.
    StoreResult<std::vector<ConversationContact>> contacts;
};

// What one reader keeps between its reads. Empty, the next read is a full
// one; a failed read leaves it empty.
struct ConversationListMemo {
    struct Counts {
        std::int64_t conversations = 0;
        std::int64_t members = 0;

        friend bool operator==(Counts const&, Counts const&) = default;
    };
    std::optional<Counts> counts;
    // The conversations in table order, without their activity.
    std::vector<ConversationSummary> rows;
    std::optional<uuid::Uuid> viewer;
    StoreResult<std::vector<ConversationContact>> contacts;
};

// The list as load_conversation_summaries and load_conversation_contacts
// give it, read in one read transaction (call it outside one), reusing
// `memo` where the counts allow.
StoreResult<ConversationList> load_conversation_list(sqlite::Connection& connection,
                                                     ConversationListMemo& memo);

} // namespace storvane::database
