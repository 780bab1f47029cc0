// Synchronises the loopback service's inbox (--messages=N, 20,000 unless
// told; pages of 500) into a new database file, end to end: HTTP, parsing,
// storing, projecting, the category fetches and the member profiles. Each
// iteration writes the same messages into another new file with nothing
// projected, the store-only floor of the projector benchmark, then runs the
// pass four times more, with no page open and with the chat of the inbox's
// largest conversation open (the program's own chat loader, following the
// pass's announcements) in the order plain, chat, chat, plain, so that all
// meet the same load of a shared machine, and a slower disk in one half of
// the iteration weighs on both kinds alike: one pass of 200,000 messages
// took from 9 to 13 s with nothing else running.
// Goals: the synchronisation at least half as fast as the floor
// (sync_to_floor >= 0.5 at 20,000), and the pass with a chat open within
// 1.1 times the pass without (chat_to_plain <= 1.1 at 200,000). What the
// chat would have toasted is counted (chat_toasts), the first one printed,
// and the longest the write-ahead log grew during each kind of pass is
// shown (plain_log_mb, chat_log_mb; the log is cut back when it starts
// over, so its length is looked at every few milliseconds while the pass
// runs).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "common/ServedInbox.h"
#include "common/Sizes.h"
#include "common/TempDatabase.h"
#include "conversations/ChatLoader.h"
#include "database/ConversationQueries.h"
#include "database/LocalSchema.h"
#include "messaging/MessageClient.h"
#include "support/AsyncRunner.h"

using namespace storvane;

namespace {

constexpr std::int64_t page_size = 500;
// As many database workers as the program has.
constexpr std::size_t database_workers = 4;

bench::ServedInbox& inbox() {
    static bench::ServedInbox made(bench::sizes().messages);
    return made;
}

// The conversation with the most displayed messages, and how many it has.
std::pair<std::int64_t, std::size_t> largest_conversation(std::vector<bench::StoredMessage> const& stored) {
    std::map<std::int64_t, std::size_t> displayed;
    for (auto const& message : stored)
        if (message.row.displayed) ++displayed[message.row.conversation_id];
    std::int64_t largest = 0;
    std::size_t most = 0;
    for (auto const& [conversation, count] : displayed)
        if (count > most) largest = conversation, most = count;
    return {largest, most};
}

double store_only(bench::ServedInbox const& served) {
    bench::TempDatabase file;
    auto connection = sqlite::Connection::open(file.file());
    if (!connection) throw std::runtime_error(connection.error().message);
    return bench::write_inbox_pages(*connection, served.stored(), page_size, false);
}

// What the chat would have shown the user: counted, the first one kept.
class CountedToasts : public toast::ToastSink {
  public:
    void push(std::string message) override {
        std::scoped_lock lock(mutex_);
        if (count_++ == 0) first_ = std::move(message);
    }
    std::pair<std::size_t, std::string> seen() {
        std::scoped_lock lock(mutex_);
        return {count_, first_};
    }

  private:
    std::mutex mutex_;
    std::size_t count_ = 0;
    std::string first_;
};

// The chat of one conversation, open on a thread of its own as on the
// interface's: its loader follows the messages and members that the pass
// announces, until it is closed.
class OpenChat {
  public:
    OpenChat(database::Database database, database::ProjectionEvents events, std::int64_t conversation_id) {
        conversations::ChatState state;
        state.messages = ui::Signal(std::vector<domain::VisibleMessage>{});
        state.members = ui::Signal(std::vector<database::ConversationMember>{});
        state.current_user_id = ui::Signal<std::optional<uuid::Uuid>>(std::nullopt);
        state.loading_messages = ui::Signal<bool>(true);
        auto changes = database::subscribe_projection_changes(
            events, {database::ProjectionTopic::Messages, database::ProjectionTopic::ConversationMembers});
        boost::asio::co_spawn(io_,
                              conversations::run_conversation_loader(state, std::move(database),
                                                                     std::move(events), toasts_,
                                                                     conversation_id, std::move(changes)),
                              boost::asio::bind_cancellation_slot(stop_.slot(), [](std::exception_ptr) {}));
        thread_ = std::thread([this] { io_.run(); });
    }
    ~OpenChat() {
        boost::asio::post(io_, [this] { stop_.emit(boost::asio::cancellation_type::terminal); });
        thread_.join();
    }
    OpenChat(OpenChat const&) = delete;
    OpenChat& operator=(OpenChat const&) = delete;

    std::pair<std::size_t, std::string> toasts() { return toasts_->seen(); }

  private:
    boost::asio::io_context io_;
    boost::asio::cancellation_signal stop_;
    std::shared_ptr<CountedToasts> toasts_ = std::make_shared<CountedToasts>();
    std::thread thread_;
};

// The chat's toasts over the run, and the first one's text.
std::size_t chat_toasts = 0;
std::string first_chat_toast;

// The longest a file grew while this lives, looked at by its name every
// two milliseconds (never opened: a descriptor's close would drop the
// program's locks on it).
class LongestLog {
  public:
    explicit LongestLog(std::filesystem::path file)
        : file_(std::move(file)), thread_([this] {
              while (!stopping_) {
                  look();
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~LongestLog() { stop(); }
    LongestLog(LongestLog const&) = delete;
    LongestLog& operator=(LongestLog const&) = delete;

    std::uintmax_t stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        look();
        return longest_;
    }

  private:
    void look() {
        std::error_code missing;
        auto const bytes = std::filesystem::file_size(file_, missing);
        if (!missing) longest_ = std::max(longest_, bytes);
    }

    std::filesystem::path file_;
    std::atomic<bool> stopping_{false};
    std::uintmax_t longest_ = 0;
    std::thread thread_;
};

struct Pass {
    double seconds = 0;
    double log_mb = 0;
};

Pass synchronise(bench::ServedInbox const& served, test_support::AsyncRunner& runner,
                 boost::asio::thread_pool& workers, std::optional<std::int64_t> chat) {
    messaging::ServiceSettings const settings{served.service().base_url(),
                                              served.service().inbox_events_url(), page_size,
                                              std::chrono::seconds(15), std::chrono::seconds(2)};
    bench::TempDatabase file;
    auto database = database::Database::open(file.file(), workers.get_executor());
    if (!database) throw std::runtime_error(database.error().message);
    database::ProjectionEvents events;
    auto client =
        messaging::build_message_client(bench::ServedInbox::token, *database, events, settings, runner.io());
    if (!client) throw std::runtime_error(client.error().message);
    std::optional<OpenChat> open;
    if (chat) open.emplace(*database, events, *chat);
    LongestLog longest(file.file().string() + "-wal");
    auto const start = std::chrono::steady_clock::now();
    auto const pass = runner.run(messaging::trigger_sync(*client));
    auto const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto const log_bytes = longest.stop();
    if (!pass) throw std::runtime_error(pass.error().message + ": " + pass.error().cause);
    // A toast does not stop the chat; it is counted, and the first printed.
    if (open) {
        auto [count, first] = open->toasts();
        if (count > 0 && chat_toasts == 0) first_chat_toast = first;
        chat_toasts += count;
    }
    return {seconds, static_cast<double>(log_bytes) / (1024 * 1024)};
}

void BM_SyncInboxIntoNewFile(benchmark::State& state) {
    test_support::AsyncRunner runner(2);
    boost::asio::thread_pool workers(database_workers);
    double sync_seconds = 0, floor_seconds = 0, chat_seconds = 0, plain_log_mb = 0, chat_log_mb = 0;
    std::size_t chat_shown = 0;
    try {
        auto& served = inbox();
        auto const [chat, shown] = largest_conversation(served.stored());
        chat_shown = shown;
        for (auto _ : state) {
            floor_seconds += store_only(served);
            double plain_here = 0;
            for (bool const with_chat : {false, true, true, false}) {
                auto const pass =
                    synchronise(served, runner, workers, with_chat ? std::optional(chat) : std::nullopt);
                (with_chat ? chat_seconds : plain_here) += pass.seconds;
                auto& longest = with_chat ? chat_log_mb : plain_log_mb;
                longest = std::max(longest, pass.log_mb);
            }
            state.SetIterationTime(plain_here / 2);
            sync_seconds += plain_here / 2;
        }
        chat_seconds /= 2;
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    auto const iterations = static_cast<double>(state.iterations());
    auto const synchronised = iterations * static_cast<double>(inbox().size()) / sync_seconds;
    auto const stored = iterations * static_cast<double>(inbox().stored().size()) / floor_seconds;
    state.counters["sync_per_s"] = synchronised;
    state.counters["floor_per_s"] = stored;
    state.counters["sync_to_floor"] = synchronised / stored;
    state.counters["chat_sync_per_s"] = iterations * static_cast<double>(inbox().size()) / chat_seconds;
    state.counters["chat_to_plain"] = chat_seconds / sync_seconds;
    state.counters["chat_shown"] = static_cast<double>(chat_shown);
    state.counters["chat_toasts"] = static_cast<double>(chat_toasts);
    state.counters["plain_log_mb"] = plain_log_mb;
    state.counters["chat_log_mb"] = chat_log_mb;
    if (chat_toasts > 0) std::fprintf(stderr, "the chat's first toast: %s\n", first_chat_toast.c_str());
}
BENCHMARK(BM_SyncInboxIntoNewFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks(argc, argv, {.messages = 20'000, .conversations = 0});
}
