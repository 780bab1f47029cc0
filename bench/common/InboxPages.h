#pragma once

// Writing an inbox into a database file page by page, the way the
// synchronisation pass writes it: each message insert-or-ignored into
// synced_messages as the program's row, a transaction per page. Without
// projection this is the store-only floor against which the projector and
// the synchronisation are measured; with it, the projector's own speed.

#include <algorithm>
#include <chrono>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Try.h"
#include "database/Projector.h"
#include "database/SyncedMessages.h"
#include "domain/Payloads.h"
#include "sqlite/Connection.h"
#include "sqlite/Transaction.h"

namespace storvane::bench {

// A message with its stored row made beforehand, so that both the floor
// and the projection time the database alone.
struct StoredMessage {
    domain::VisibleMessage message;
    database::SyncedMessageRow row;

    explicit StoredMessage(domain::VisibleMessage visible)
        : message(std::move(visible)), row(database::synced_message_row(message)) {}
};

// Writes one page in one transaction, projecting each newly stored message
// when `project` is set.
inline database::StoreStatus write_inbox_page(sqlite::Connection& connection,
                                              std::span<StoredMessage const> page, bool project) {
    auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
    database::ProjectionTopicSet topics;
    database::ProjectionMemo memo;
    for (auto const& stored : page) {
        if (!SV_TRY(database::insert_synced_message(connection, stored.row)) || !project) continue;
        if (auto applied = database::apply_message_to_projections(connection, stored.message, topics, memo);
            !applied)
            return database::refuse("inbox id " + std::to_string(stored.message.inbox_id) + ": " +
                                    applied.error().message);
    }
    SV_CHECK(transaction.commit());
    return {};
}

// Writes the messages in pages of `page_size` on `connection`, one page
// after the other as the synchronisation pass writes them, with the
// engine's own checkpoints; the time it took, in seconds. Throws with the
// failure's text.
inline double write_inbox_pages(sqlite::Connection& connection, std::span<StoredMessage const> messages,
                                std::size_t page_size, bool project) {
    auto const start = std::chrono::steady_clock::now();
    for (std::size_t first = 0; first < messages.size(); first += page_size) {
        auto const page = messages.subspan(first, std::min(page_size, messages.size() - first));
        if (auto written = write_inbox_page(connection, page, project); !written)
            throw std::runtime_error(written.error().message);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace storvane::bench
