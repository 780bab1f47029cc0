// Opening a conversation in a file of --messages=N stored messages (20,000
// unless told) spread over --conversations=N conversations (1,000 unless
// told): the conversation of about 100 displayed messages, among as many of
// other kinds, read the way the chat reads it, against the floor of the
// same displayed rows read through the index by conversation and decoded.
// Goal: at most twice the floor (open_to_indexed <= 2) at 20,000, 200,000
// and 1,000,000 messages alike.

#include <chrono>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "base/Try.h"
#include "common/InboxPages.h"
#include "common/Sizes.h"
#include "common/SyncPage.h"
#include "common/TempDatabase.h"
#include "database/ConversationQueries.h"

namespace {

using namespace storvane;

constexpr std::int64_t opened_conversation = 7;
constexpr std::size_t opened_displayed = 100;
constexpr std::size_t page_size = 500;

// Writes the inbox page by page, as the pass does, without holding it whole:
// every (N / 200)th message goes to the opened conversation, half of them
// texts and half member changes, the others to the other conversations in
// turn.
void write_inbox(std::filesystem::path const& file) {
    auto const count = bench::sizes().messages;
    auto const conversations = static_cast<std::int64_t>(bench::sizes().conversations);
    auto const every = std::max<std::size_t>(1, count / (2 * opened_displayed));
    auto connection = sqlite::Connection::open(file);
    if (!connection) throw std::runtime_error(connection.error().message);
    bench::SyncPageWriter writer(20240501);
    std::size_t written = 0, opened = 0;
    while (written < count) {
        auto page = domain::parse_message_sync_response(writer.page(page_size));
        if (!page) throw std::runtime_error("the generated page does not read");
        std::vector<bench::StoredMessage> stored;
        for (auto& message : page->items) {
            if (written == count) break;
            message.inbox_id = static_cast<std::int64_t>(++written);
            message.id.bytes[0] = static_cast<std::uint8_t>(written >> 24);
            message.id.bytes[1] = static_cast<std::uint8_t>(written >> 16);
            message.id.bytes[2] = static_cast<std::uint8_t>(written >> 8);
            message.id.bytes[3] = static_cast<std::uint8_t>(written);
            if (written % every == 0 && opened < 2 * opened_displayed) {
                message.conversation_id = opened_conversation;
                if (opened++ % 2 == 0)
                    message.content =
                        domain::message_content::ConversationTextSent{"About the order of today"};
                else
                    message.content = domain::message_content::ConversationMemberAdded{message.id, {}};
            } else {
                message.conversation_id = 100 + static_cast<std::int64_t>(written) % conversations;
            }
            stored.emplace_back(std::move(message));
        }
        bench::write_inbox_pages(*connection, stored, page_size, false);
    }
}

// The floor: the displayed rows of the conversation through its index.
database::StoreResult<std::vector<domain::VisibleMessage>> indexed_read(sqlite::Connection& connection) {
    auto query =
        SV_TRY(connection.prepare("SELECT message_json FROM synced_messages WHERE conversation_id = ?1 AND "
                                  "displayed = 1 ORDER BY inbox_id",
                                  opened_conversation));
    std::vector<domain::VisibleMessage> messages;
    while (SV_TRY(query.step()))
        messages.push_back(SV_TRY(domain::parse_visible_message_column(SV_TRY(query.column_text_view(0)))));
    return messages;
}

template <class Read> double timed(Read read, std::size_t& count) {
    auto const start = std::chrono::steady_clock::now();
    auto messages = read();
    auto const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!messages) throw std::runtime_error(messages.error().message);
    count = messages->size();
    return seconds;
}

void BM_OpenConversation(benchmark::State& state) {
    double open_seconds = 0, floor_seconds = 0;
    std::size_t shown = 0, floor_shown = 0;
    try {
        bench::TempDatabase file;
        write_inbox(file.file());
        auto connection = sqlite::Connection::open(file.file());
        if (!connection) throw std::runtime_error(connection.error().message);
        for (auto _ : state) {
            auto const floor = timed([&] { return indexed_read(*connection); }, floor_shown);
            auto const open =
                timed([&] { return database::load_conversation_messages(*connection, opened_conversation); },
                      shown);
            state.SetIterationTime(open);
            floor_seconds += floor;
            open_seconds += open;
        }
        if (shown != floor_shown) throw std::runtime_error("the two reads disagree");
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    auto const iterations = static_cast<double>(state.iterations());
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["open_ms"] = 1000 * open_seconds / iterations;
    state.counters["indexed_ms"] = 1000 * floor_seconds / iterations;
    state.counters["open_to_indexed"] = open_seconds / floor_seconds;
}
BENCHMARK(BM_OpenConversation)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
