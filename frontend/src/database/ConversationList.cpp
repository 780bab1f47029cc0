#include "database/ConversationList.h"

#include <utility>

#include "base/Try.h"

namespace storvane::database {

namespace {

StoreResult<ConversationListMemo::Counts> load_change_counts(sqlite::Connection& connection) {
    ConversationListMemo::Counts counts;
    auto query = SV_TRY(connection.prepare("SELECT name, count FROM projection_change_count"));
    while (SV_TRY(query.step())) {
        auto const name = SV_TRY(query.column_text_view(0));
        auto const count = SV_TRY(query.column_int64(1));
        if (name == "conversations") counts.conversations = count;
        if (name == "members") counts.members = count;
    }
    return counts;
}

StoreResult<ConversationList> read_list(sqlite::Connection& connection, ConversationListMemo& memo) {
    auto const counts = SV_TRY(load_change_counts(connection));
    bool const rows_kept = memo.counts && memo.counts->conversations == counts.conversations;
    if (!rows_kept) memo.rows = SV_TRY(load_conversation_rows(connection));
    if (!rows_kept || memo.counts->members != counts.members) {
        memo.viewer = SV_TRY(find_conversation_viewer(connection, memo.rows));
        memo.contacts = load_conversation_contacts(connection, memo.rows);
    }
    auto summaries = memo.rows;
    SV_CHECK(add_conversation_activity(connection, summaries, memo.viewer));
    memo.counts = counts;
    return ConversationList{std::move(summaries), memo.contacts};
}

StoreStatus end_read(sqlite::Connection& connection) {
    SV_TRY(connection.execute("COMMIT"));
    return {};
}

} // namespace

StoreResult<ConversationList> load_conversation_list(sqlite::Connection& connection,
                                                     ConversationListMemo& memo) {
    // The counts and the rows are one state of the file only inside one
    // read.
    SV_TRY(connection.execute("BEGIN"));
    auto list = read_list(connection, memo);
    if (list) {
        if (auto ended = end_read(connection); !ended) list = std::unexpected(std::move(ended).error());
    }
    if (!list) {
        // Interrupted or failed half-way: the next read is a full one, and
        // the connection is left outside any transaction.
        memo.counts.reset();
        (void)connection.rollback_if_active();
    }
    return list;
}

} // namespace storvane::database
