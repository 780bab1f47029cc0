#include "database/ConversationList.h"

#include <utility>

#include "base/Try.h"
#include "sqlite/Transaction.h"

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

} // namespace

StoreResult<ConversationList> load_conversation_list(sqlite::Connection& connection,
                                                     ConversationListMemo& memo) {
    // The counts and the rows are one state of the file only inside one
    // read. Interrupted or failed half-way, the next read is a full one; the
    // transaction rolls back as it goes.
    auto list = [&]() -> StoreResult<ConversationList> {
        auto read = SV_TRY(sqlite::Transaction::begin_read(connection));
        auto listed = SV_TRY(read_list(connection, memo));
        SV_CHECK(read.commit());
        return listed;
    }();
    if (!list) memo.counts.reset();
    return list;
}

} // namespace storvane::database
