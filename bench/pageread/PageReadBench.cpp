// A page loader's read while a synchronisation pass writes: the conversation
// list of an account with --conversations=N conversations (1,000 unless
// told), read again and again through the database's workers, as a page
// reloads it, while a pass writes the --messages=N messages (20,000 unless
// told) of the loopback service's inbox into the same file.
// Goal: the longest read below 20 ms (longest_read_ms < 20), printed with
// the median.
//
// Beside it, the same list read alone once the user has opened every
// conversation: --conversations=N conversations of a few messages each,
// with a read mark in every one of them. Goal: under 20 ms at 10,000
// conversations, and growing no faster than the conversations (the time
// per_conversation about the same at 1,000, 10,000 and 50,000).
//
// The store loader's pass on an inbox of --messages=N messages (20,000
// unless told), as a merchant's: a conversation for about every hundred
// messages, each with the viewer, one of a few customers and on every
// other one an operations manager as members, a sixth of the messages the
// viewer's own and half the conversations read up to their middle. The pass
// reads the conversation list and the contacts beside it, as the store's
// workspace does at every change of the conversations; pass_ms is its
// median, which should follow the conversations and members, not the
// messages. Beside it, the same pass as the loader makes it after one
// message arrived (arrival_pass_ms): it keeps the subjects and members it
// read the pass before, and reads the activity and unread counts again.
//
// And the notifications read on a file of --messages=N messages taken out
// of the page cache, as at a start: open to the list read (cold_read_ms),
// and the same read again once the file is in memory (warm_read_ms), as
// after a notification is marked read. Goal: cold_read_ms at 1,000,000
// within 1.2 times the figure at 20,000.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <fcntl.h>
#include <unistd.h>

#include "common/ServedInbox.h"
#include "common/Sizes.h"
#include "common/TempDatabase.h"
#include "database/ConversationList.h"
#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "database/SyncedMessages.h"
#include "domain/Payloads.h"
#include "messaging/MessageClient.h"
#include "sqlite/Transaction.h"
#include "support/AsyncRunner.h"
#include "workspace/Notifications.h"

using namespace storvane;

namespace {

constexpr std::int64_t page_size = 500;
// As many database workers as the program has.
constexpr std::size_t database_workers = 4;

bench::ServedInbox& inbox() {
    static bench::ServedInbox made(bench::sizes().messages);
    return made;
}

// The account's conversations before the pass: those of one store, beside
// the ones that the inbox brings.
void add_conversations(std::filesystem::path const& file) {
    auto connection = sqlite::Connection::open(file);
    if (!connection) throw std::runtime_error(connection.error().message);
    auto transaction = sqlite::Transaction::begin_immediate(*connection);
    if (!transaction) throw std::runtime_error(transaction.error().message);
    auto const context = domain::conversation_context_to_json(domain::ConversationContext{});
    auto const conversation_count = static_cast<std::int64_t>(bench::sizes().conversations);
    for (std::int64_t k = 0; k < conversation_count; ++k) {
        auto const id = 5'000'000 + k;
        auto subject =
            domain::conversation_subject_to_json(domain::conversation_subject::StoreOrders{7'000 + k});
        auto added =
            connection->execute("INSERT INTO conversation_projection (conversation_id, subject_json, "
                                "context_json) VALUES (?1, ?2, ?3)",
                                id, subject, context);
        if (!added) throw std::runtime_error(added.error().message);
    }
    if (auto committed = transaction->commit(); !committed)
        throw std::runtime_error(committed.error().message);
}

struct Reads {
    std::vector<double> milliseconds;
    std::size_t conversations = 0;
};

// Reads the list until the pass has ended, and once more after it.
boost::asio::awaitable<Reads> read_while(database::Database database, std::atomic<bool> const& pass_ended) {
    Reads reads;
    for (bool last = false; !last;) {
        last = pass_ended.load();
        auto const start = std::chrono::steady_clock::now();
        auto list = co_await database.run(&database::load_conversation_summaries);
        reads.milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!list) throw std::runtime_error(list.error().message);
        reads.conversations = list->size();
    }
    co_return reads;
}

void BM_ReadConversationListDuringSync(benchmark::State& state) {
    test_support::AsyncRunner runner(2);
    boost::asio::thread_pool workers(database_workers);
    std::vector<double> all;
    std::size_t conversations = 0;
    try {
        auto& served = inbox();
        messaging::ServiceSettings const settings{served.service().base_url(),
                                                  served.service().inbox_events_url(), page_size,
                                                  std::chrono::seconds(15), std::chrono::seconds(2)};
        for (auto _ : state) {
            bench::TempDatabase file;
            add_conversations(file.file());
            auto database = database::Database::open(file.file(), workers.get_executor());
            if (!database) throw std::runtime_error(database.error().message);
            auto client = messaging::build_message_client(
                bench::ServedInbox::token, *database, database::ProjectionEvents(), settings, runner.io());
            if (!client) throw std::runtime_error(client.error().message);

            std::atomic<bool> pass_ended{false};
            std::optional<database::SyncStatus> pass;
            boost::asio::co_spawn(runner.io(), messaging::trigger_sync(*client),
                                  [&](std::exception_ptr, database::SyncStatus status) {
                                      pass = std::move(status);
                                      pass_ended = true;
                                  });
            auto reads = runner.run(read_while(*database, pass_ended));
            if (!pass || !*pass)
                throw std::runtime_error(pass ? (*pass).error().message : "the pass did not end");
            all.insert(all.end(), reads.milliseconds.begin(), reads.milliseconds.end());
            conversations = reads.conversations;
        }
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    std::ranges::sort(all);
    state.counters["reads"] = static_cast<double>(all.size());
    state.counters["conversations"] = static_cast<double>(conversations);
    state.counters["median_read_ms"] = all[all.size() / 2];
    state.counters["longest_read_ms"] = all.back();
}
BENCHMARK(BM_ReadConversationListDuringSync)->Unit(benchmark::kMillisecond)->UseRealTime();

void check(auto const& done) {
    if (!done) throw std::runtime_error(done.error().message);
}

// A displayed text message at `inbox_id`, its message id made of it.
domain::VisibleMessage text_message(std::int64_t inbox_id, std::int64_t conversation_id, uuid::Uuid author,
                                    std::string text) {
    domain::VisibleMessage message;
    message.inbox_id = inbox_id;
    message.id.bytes[0] = 0x40;
    for (int byte = 0; byte < 8; ++byte)
        message.id.bytes[15 - byte] = static_cast<std::uint8_t>(inbox_id >> (8 * byte));
    message.conversation_id = conversation_id;
    message.author_user_id = author;
    message.content = domain::message_content::ConversationTextSent{std::move(text)};
    message.created_at = {1'700'000'000 + inbox_id, 0};
    return message;
}

// The viewer's configuration conversation and `count` conversations of a
// store, each with four displayed messages (others', then the viewer's,
// then another's) and read up to the second: one unread in each.
void add_read_conversations(std::filesystem::path const& file, std::int64_t count) {
    auto connection = sqlite::Connection::open(file);
    check(connection);
    auto transaction = sqlite::Transaction::begin_immediate(*connection);
    check(transaction);
    auto const viewer = *uuid::Uuid::parse("00000000-0000-0000-0000-000000000001");
    auto const other = *uuid::Uuid::parse("00000000-0000-0000-0000-000000000002");
    auto const context = domain::conversation_context_to_json(domain::ConversationContext{});
    check(connection->execute(
        "INSERT INTO conversation_projection (conversation_id, subject_json, context_json) VALUES (1, ?1, "
        "?2)",
        domain::conversation_subject_to_json(domain::conversation_subject::UserConfig{}), context));
    check(connection->execute("INSERT INTO conversation_member_projection (conversation_id, user_id, "
                              "metadata_json) VALUES (1, ?1, '{}')",
                              viewer.to_string()));
    std::int64_t inbox_id = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        auto const conversation_id = 5'000'000 + k;
        check(connection->execute(
            "INSERT INTO conversation_projection (conversation_id, subject_json, "
            "context_json) VALUES (?1, ?2, ?3)",
            conversation_id,
            domain::conversation_subject_to_json(domain::conversation_subject::StoreOrders{7'000 + k}),
            context));
        std::int64_t read_up_to = 0;
        for (auto const* author : {&other, &other, &viewer, &other}) {
            auto const message = text_message(++inbox_id, conversation_id, *author, "hello");
            check(database::insert_synced_message(*connection, database::synced_message_row(message)));
            if (read_up_to == 0 && author == &viewer) read_up_to = inbox_id - 1;
        }
        check(connection->execute("INSERT INTO conversation_read_state (conversation_id, "
                                  "last_read_inbox_id) VALUES (?1, ?2)",
                                  conversation_id, read_up_to));
    }
    check(transaction->commit());
}

void BM_ReadConversationListWithReadMarks(benchmark::State& state) {
    std::size_t conversations = 0;
    try {
        bench::TempDatabase file;
        add_read_conversations(file.file(), static_cast<std::int64_t>(bench::sizes().conversations));
        auto connection = sqlite::Connection::open(file.file());
        check(connection);
        for (auto _ : state) {
            auto list = database::load_conversation_summaries(*connection);
            check(list);
            if (list->size() > 1 && list->front().unread_count != 1)
                throw std::runtime_error("a conversation does not count its unread message");
            conversations = list->size();
        }
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["conversations"] = static_cast<double>(conversations);
    // Seconds per conversation: the same at every size when the read grows
    // no faster than the conversations.
    state.counters["per_conversation"] =
        benchmark::Counter(static_cast<double>(conversations),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadConversationListWithReadMarks)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::int64_t notification_conversation = 3;
constexpr std::int64_t notification_count = 7;
constexpr std::int64_t message_conversations = 10'000;

// `count` messages of about the size of a conversation's text, spread over
// many conversations, with the few notifications among them.
void add_messages_and_notifications(std::filesystem::path const& file, std::int64_t count) {
    auto connection = sqlite::Connection::open(file);
    check(connection);
    std::string const text(400, 'x');
    auto const author = *uuid::Uuid::parse("00000000-0000-0000-0000-000000000002");
    auto const spacing = std::max<std::int64_t>(count / notification_count, 1);
    for (std::int64_t inbox_id = 1; inbox_id <= count;) {
        auto transaction = sqlite::Transaction::begin_immediate(*connection);
        check(transaction);
        for (auto const end = std::min(count, inbox_id + 9'999); inbox_id <= end; ++inbox_id) {
            bool const notification = inbox_id % spacing == 0;
            auto const message = text_message(
                inbox_id, notification ? notification_conversation : 1'000 + inbox_id % message_conversations,
                author, text);
            check(database::insert_synced_message(*connection, database::synced_message_row(message)));
            if (notification)
                check(connection->execute("INSERT INTO notification_projection (message_id, "
                                          "notification_json, created_at) VALUES (?1, ?2, ?3)",
                                          message.id.to_string(), std::string_view(R"({"type":"welcome"})"),
                                          std::string_view("2026-03-05T09:07:00+00:00")));
        }
        check(transaction->commit());
    }
}

// Takes the file out of the page cache, as after a restart of the machine:
// written to the disk first, since only clean pages can be dropped. Call
// it with no connection open (a close of any descriptor of the file drops
// the process's locks on it).
void drop_from_page_cache(std::filesystem::path const& file) {
    int const fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("the file does not open");
    ::fsync(fd);
    int const advised = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    if (advised != 0) throw std::runtime_error("the file stays in the page cache");
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadNotificationsFromColdFile(benchmark::State& state) {
    std::vector<double> cold;
    std::vector<double> warm;
    try {
        bench::TempDatabase file;
        add_messages_and_notifications(file.file(), static_cast<std::int64_t>(bench::sizes().messages));
        for (auto _ : state) {
            drop_from_page_cache(file.file());
            auto const start = std::chrono::steady_clock::now();
            auto connection = sqlite::Connection::open(file.file());
            check(connection);
            auto list = workspace::load_notifications(*connection);
            check(list);
            cold.push_back(milliseconds_since(start));
            if (list->size() != static_cast<std::size_t>(notification_count))
                throw std::runtime_error("the notifications are not all read");
            auto const again = std::chrono::steady_clock::now();
            check(workspace::load_notifications(*connection));
            warm.push_back(milliseconds_since(again));
        }
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    std::ranges::sort(cold);
    std::ranges::sort(warm);
    state.counters["cold_read_ms"] = cold[cold.size() / 2];
    state.counters["warm_read_ms"] = warm[warm.size() / 2];
}
BENCHMARK(BM_ReadNotificationsFromColdFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The merchant's inbox of the store loader's pass, made once per run.
struct MerchantInbox {
    bench::TempDatabase file;
    std::int64_t conversations = 0;
    std::int64_t member_rows = 0;
    std::int64_t messages = 0;
};

uuid::Uuid numbered_user(std::uint8_t kind, std::int64_t n) {
    uuid::Uuid id;
    id.bytes[0] = kind;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return id;
}

void add_merchant_inbox(MerchantInbox& made, std::int64_t message_count) {
    constexpr std::int64_t customers = 20;
    constexpr std::int64_t managers = 3;
    auto connection = sqlite::Connection::open(made.file.file());
    check(connection);
    auto transaction = sqlite::Transaction::begin_immediate(*connection);
    check(transaction);
    auto const viewer = numbered_user(1, 1);
    auto const context = domain::conversation_context_to_json(domain::ConversationContext{});
    auto const metadata =
        domain::membership_metadata_to_json({domain::ConversationMemberRole::owner, {}, {}});
    auto member = [&](std::int64_t conversation_id, uuid::Uuid const& user, std::string const& name) {
        check(connection->execute(
            "INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json, "
            "profile_json) VALUES (?1, ?2, ?3, ?4)",
            conversation_id, user.to_string(), metadata,
            domain::user_profile_to_json({name, name + "@mail.example", "https://avatars.example/" + name})));
        ++made.member_rows;
    };
    check(connection->execute(
        "INSERT INTO conversation_projection (conversation_id, subject_json, context_json) VALUES (1, ?1, "
        "?2)",
        domain::conversation_subject_to_json(domain::conversation_subject::UserConfig{}), context));
    member(1, viewer, "Mia");
    made.conversations = std::max<std::int64_t>(message_count / 100, 1);
    auto const first = std::int64_t{5'000'000};
    for (std::int64_t k = 0; k < made.conversations; ++k) {
        check(connection->execute(
            "INSERT INTO conversation_projection (conversation_id, subject_json, context_json) VALUES (?1, "
            "?2, ?3)",
            first + k,
            domain::conversation_subject_to_json(domain::conversation_subject::StoreOrders{7'000 + k}),
            context));
        member(first + k, viewer, "Mia");
        member(first + k, numbered_user(2, k % customers), "customer" + std::to_string(k % customers));
        if (k % 2 == 0)
            member(first + k, numbered_user(3, k % managers), "manager" + std::to_string(k % managers));
    }
    // Message i goes to conversation (i - 1) mod conversations.
    std::string const text(200, 'x');
    for (std::int64_t inbox_id = 1; inbox_id <= message_count; ++inbox_id) {
        auto const k = (inbox_id - 1) % made.conversations;
        auto const author = inbox_id % 6 == 0 ? viewer : numbered_user(2, k % customers);
        check(database::insert_synced_message(
            *connection, database::synced_message_row(text_message(inbox_id, first + k, author, text))));
    }
    made.messages = message_count;
    auto const per_conversation = message_count / made.conversations;
    for (std::int64_t k = 0; k < made.conversations; k += 2)
        check(connection->execute(
            "INSERT INTO conversation_read_state (conversation_id, last_read_inbox_id) VALUES (?1, ?2)",
            first + k, k + 1 + made.conversations * (per_conversation / 2)));
    check(transaction->commit());
}

MerchantInbox& merchant_inbox() {
    static MerchantInbox made;
    [[maybe_unused]] static bool const filled =
        (add_merchant_inbox(made, static_cast<std::int64_t>(bench::sizes().messages)), true);
    return made;
}

void BM_StoreConversationsPass(benchmark::State& state) {
    std::vector<double> passes;
    std::size_t contacts = 0;
    try {
        auto& made = merchant_inbox();
        auto connection = sqlite::Connection::open(made.file.file());
        check(connection);
        for (auto _ : state) {
            auto const start = std::chrono::steady_clock::now();
            auto summaries = database::load_conversation_summaries(*connection);
            check(summaries);
            auto list = database::load_conversation_contacts(*connection, *summaries);
            check(list);
            passes.push_back(milliseconds_since(start));
            if (summaries->size() != static_cast<std::size_t>(made.conversations + 1))
                throw std::runtime_error("the pass does not read every conversation");
            contacts = list->size();
        }
        state.counters["conversations"] = static_cast<double>(made.conversations);
        state.counters["member_rows"] = static_cast<double>(made.member_rows);
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    std::ranges::sort(passes);
    state.counters["contacts"] = static_cast<double>(contacts);
    state.counters["pass_ms"] = passes[passes.size() / 2];
}
BENCHMARK(BM_StoreConversationsPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreConversationsPassAfterArrival(benchmark::State& state) {
    std::vector<double> passes;
    try {
        auto& made = merchant_inbox();
        auto connection = sqlite::Connection::open(made.file.file());
        check(connection);
        database::ConversationListMemo memo;
        check(database::load_conversation_list(*connection, memo));
        auto const first = std::int64_t{5'000'000};
        auto const customer = numbered_user(2, 0);
        for (auto _ : state) {
            auto const inbox_id = ++made.messages;
            check(database::insert_synced_message(
                *connection, database::synced_message_row(text_message(inbox_id, first, customer, "hello"))));
            auto const start = std::chrono::steady_clock::now();
            auto list = database::load_conversation_list(*connection, memo);
            check(list);
            passes.push_back(milliseconds_since(start));
            if (list->summaries.size() != static_cast<std::size_t>(made.conversations + 1) ||
                list->summaries.front().conversation_id != first)
                throw std::runtime_error("the pass does not show the arrival on top");
        }
        auto full = database::load_conversation_summaries(*connection);
        check(full);
        auto kept = database::load_conversation_list(*connection, memo);
        check(kept);
        if (kept->summaries != *full) throw std::runtime_error("the pass differs from a full read");
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    std::ranges::sort(passes);
    state.counters["arrival_pass_ms"] = passes[passes.size() / 2];
}
BENCHMARK(BM_StoreConversationsPassAfterArrival)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks(argc, argv, {.messages = 20'000, .conversations = 1'000});
}
