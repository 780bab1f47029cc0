#include "messaging/InboxEventLoop.h"

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "RecordingToasts.h"
#include "support/InboxJson.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;
using test_support::InboxFrame;
namespace net = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Polls until `condition` holds; false when it did not within `timeout`.
template <class Condition> bool eventually(Condition condition, std::chrono::milliseconds timeout = 10s) {
    auto const deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The inbox loop as a workspace runs it: a task of its own thread, standing
// in for the UI thread, cancelled when the workspace goes.
class RunningLoop {
  public:
    RunningLoop(messaging::MessageClient client, std::shared_ptr<toast::ToastSink> toasts,
                std::atomic<int>& first_passes, std::atomic<int>& refusals) {
        auto loop = messaging::run_inbox_event_loop(
            std::move(client), std::move(toasts), [&first_passes] { ++first_passes; },
            [&refusals] { ++refusals; });
        net::co_spawn(ui_, std::move(loop),
                      net::bind_cancellation_slot(cancel_.slot(), [this](std::exception_ptr failure) {
                          failure_ = failure;
                          ended_.set_value();
                      }));
        thread_ = std::thread([this] { ui_.run(); });
    }
    ~RunningLoop() { stop(); }

    // Cancels the loop at whatever it waits for; true when it ended by it.
    bool stop() {
        if (!thread_.joinable()) return true;
        net::post(ui_, [this] { cancel_.emit(net::cancellation_type::terminal); });
        bool const ended = ended_.get_future().wait_for(10s) == std::future_status::ready;
        if (!ended) ui_.stop();
        thread_.join();
        EXPECT_FALSE(failure_) << "the loop must not end with an exception";
        return ended;
    }

  private:
    net::io_context ui_{1};
    net::cancellation_signal cancel_;
    std::promise<void> ended_;
    std::exception_ptr failure_;
    std::thread thread_;
};

class InboxEventLoop : public SyncFixture {
  protected:
    void start(std::string token = sync_token) {
        auto client =
            ok(messaging::build_message_client(std::move(token), database, events, settings(), runner.io()));
        loop.emplace(std::move(client), toasts, first_passes, refusals);
    }

    std::size_t passes() {
        std::size_t count = 0;
        for (auto const& request : service->requests())
            count += request.target.starts_with("/api/v3/message-sync?") ? 1 : 0;
        return count;
    }

    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    std::atomic<int> first_passes{0};
    // How often the loop said that the service refused the session.
    std::atomic<int> refusals{0};
    std::optional<RunningLoop> loop;
};

} // namespace

TEST_F(InboxEventLoop, RunsAPassAfterConnectingAndAfterEveryTextOrBinaryFrame) {
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2)}));
    start();
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 10s));
    ASSERT_TRUE(eventually([&] { return passes() == 2; })) << passes();
    EXPECT_EQ(first_passes, 1);
    EXPECT_EQ(service->requests().at(1).target, "/api/v3/inbox-events");
    EXPECT_EQ(service->requests().at(1).authorization, std::string("Bearer ") + sync_token);

    ASSERT_TRUE(service->add_message(message_json(3)));
    service->signal_inbox(InboxFrame::text);
    ASSERT_TRUE(eventually([&] { return passes() == 3; }));
    EXPECT_TRUE(
        eventually([&] { return sql_count(database_file, "SELECT count(*) FROM synced_messages") == 3; }));
    service->signal_inbox(InboxFrame::binary);
    ASSERT_TRUE(eventually([&] { return passes() == 4; }));
    service->signal_inbox(InboxFrame::ping);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(passes(), 4u);
    EXPECT_EQ(toasts->messages(), std::vector<std::string>{});
    EXPECT_TRUE(loop->stop());
}

TEST_F(InboxEventLoop, SignalsThatComeDuringAPassEachRunOneMore) {
    start();
    ASSERT_TRUE(eventually([&] { return passes() == 2 && service->inbox_socket_count() == 1; }));
    service->set_fault("/api/v3/message-sync", Fault::slow(500ms).once());
    for (int k = 0; k < 4; ++k)
        service->signal_inbox(InboxFrame::text);
    ASSERT_TRUE(eventually([&] { return passes() == 6; })) << passes();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(passes(), 6u);
}

TEST_F(InboxEventLoop, AClosedConnectionShowsOneToastAndReconnectsTwoSecondsLater) {
    reconnect_delay = 2s;
    start();
    ASSERT_TRUE(eventually([&] { return passes() == 2 && service->inbox_socket_count() == 1; }));

    // Timed from before the close, the pause can only look longer than it
    // is; a loaded machine stretches it, never shortens it.
    auto const closing_at = Clock::now();
    service->signal_inbox(InboxFrame::close);
    ASSERT_TRUE(toasts->wait_for(1, 10s));
    // The opening pass of the next cycle; the one after connecting may
    // follow before this thread looks.
    ASSERT_TRUE(eventually([&] { return passes() >= 3; }));
    EXPECT_GE(Clock::now() - closing_at, 2s);
    // The next cycle: a new connection and a pass after connecting.
    ASSERT_TRUE(eventually([&] { return passes() == 4 && service->inbox_socket_count() == 1; }));
    EXPECT_EQ(toasts->messages(), std::vector<std::string>{"the real-time connection was closed"});
}

TEST_F(InboxEventLoop, AStreakOfFailuresShowsOneToastUntilAnOpeningPassSucceeds) {
    reconnect_delay = 300ms;
    auto three_times = Fault::dropped();
    three_times.times = 3;
    service->set_fault("/api/v3/message-sync", three_times);
    service->set_fault("/api/v3/inbox-events", Fault::dropped());
    start();
    // The loop toasts the failure, then says the first pass is over.
    ASSERT_TRUE(toasts->wait_for(1, 10s));
    EXPECT_TRUE(eventually([&] { return first_passes == 1; }))
        << "the first pass is over even though it failed";

    // Three cycles fail from their opening pass on and show one toast; the
    // fourth opens with a successful pass, so its failed connection shows.
    ASSERT_TRUE(toasts->wait_for(2, 10s));
    EXPECT_GE(passes(), 4u);
    auto const shown = toasts->messages();
    EXPECT_EQ(shown[0], "unable to connect to the server");
    EXPECT_TRUE(shown[1].starts_with("the WebSocket handshake with")) << shown[1];
    EXPECT_EQ(first_passes, 1);
}

TEST_F(InboxEventLoop, OnlyASuccessfulOpeningPassLetsTheNextFailureShowAgain) {
    service->set_fault("/api/v3/message-sync", Fault::error_status(500).once());
    start();
    ASSERT_TRUE(eventually([&] { return passes() == 2 && service->inbox_socket_count() == 1; }));
    // The pass after connecting succeeded; that does not count.
    service->signal_inbox(InboxFrame::close);
    ASSERT_TRUE(eventually([&] { return passes() == 4 && service->inbox_socket_count() == 1; }));
    EXPECT_EQ(toasts->messages(), std::vector<std::string>{"failed to synchronize user data"});
    // This cycle opened with a successful pass.
    service->signal_inbox(InboxFrame::close);
    ASSERT_TRUE(toasts->wait_for(2, 10s));
    EXPECT_EQ(toasts->messages(), (std::vector<std::string>{"failed to synchronize user data",
                                                            "the real-time connection was closed"}));
}

// A session kept without a word from the service at start, which the
// service refuses once it answers: no pass can succeed with it, so the loop
// says so, once, instead of toasting, and stops asking.
TEST_F(InboxEventLoop, ASessionTheServiceRefusesEndsTheLoopWithoutAToast) {
    struct Case {
        char const* name;
        char const* path;
        Fault fault;
        bool refused;
    };
    for (auto const& c : {
             Case{"the opening pass, 401", "/api/v3/message-sync", Fault::error_status(401), true},
             Case{"the opening pass, 403", "/api/v3/message-sync", Fault::error_status(403), true},
             Case{"the inbox handshake, 401", "/api/v3/inbox-events", Fault::error_status(401), true},
             Case{"the inbox handshake, 403", "/api/v3/inbox-events", Fault::error_status(403), true},
             // Nothing about the session: a toast, and the loop goes on.
             Case{"the opening pass, 500", "/api/v3/message-sync", Fault::error_status(500), false},
             Case{"the inbox handshake, 404", "/api/v3/inbox-events", Fault::error_status(404), false},
         }) {
        SCOPED_TRACE(c.name);
        reconnect_delay = 20ms;
        refusals = 0;
        service->clear_faults();
        toasts = std::make_shared<RecordingToasts>();
        service->set_fault(c.path, Fault(c.fault).once());
        start();
        if (c.refused) {
            ASSERT_TRUE(eventually([&] { return refusals == 1; }));
            auto const asked = service->request_count();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(service->request_count(), asked) << "a refused token is not sent again";
            EXPECT_EQ(refusals, 1);
            EXPECT_TRUE(toasts->messages().empty()) << toasts->messages().front();
        } else {
            ASSERT_TRUE(toasts->wait_for(1, 10s));
            ASSERT_TRUE(eventually([&] { return service->inbox_socket_count() == 1; })) << "the loop goes on";
            EXPECT_EQ(refusals, 0);
        }
        EXPECT_TRUE(loop->stop());
        loop.reset();
    }
}

TEST_F(InboxEventLoop, ATokenThatCannotBeAHeaderFailsEveryCycleAndIsShownOnce) {
    reconnect_delay = 20ms;
    start("sync-s3cret\nX-Injected: 1");
    ASSERT_TRUE(toasts->wait_for(1, 10s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(toasts->messages(), std::vector<std::string>{"unable to connect to the server"});
    EXPECT_EQ(first_passes, 1);
    EXPECT_TRUE(service->requests().empty()) << "nothing may go out with such a header";
}

TEST_F(InboxEventLoop, StoppingTheLoopInTheMiddleOfAPassLeavesWholePagesOnly) {
    page_size = 20;
    test_support::ScriptedInbox script(77);
    serve(script, 600);
    auto reference_file = directory.file("reference.db");
    {
        auto connection = ok(sqlite::Connection::open(reference_file));
        ok(database::prepare_local_schema(connection));
        auto reference = ok(database::Database::open(reference_file, workers.get_executor()));
        auto pass = database::synchronize_user_data(reference, events, sync_service());
        ASSERT_TRUE(runner.run(std::move(pass)));
    }

    for (auto after : {5ms, 40ms, 90ms, 150ms, 230ms, 320ms}) {
        start();
        std::this_thread::sleep_for(after);
        EXPECT_TRUE(loop->stop());
        loop.reset();
        auto const cursor =
            std::stoll(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"));
        EXPECT_TRUE(cursor % page_size == 0) << cursor;
        EXPECT_EQ(sql_value(database_file, "SELECT count(*) FROM synced_messages WHERE inbox_id > " +
                                               std::to_string(cursor)),
                  "0");
    }
    ASSERT_TRUE(sync());
    EXPECT_EQ(dump_tables(database_file), dump_tables(reference_file));
}
