/*
 * Runs the service in the test's own process: start() builds the core, installs the routes, opens
 * a listener and only then launches the I/O thread. The control functions are called from test
 * threads and reach the shared state through the core, mostly as short lambdas run under its
 * mutex. Requests on the I/O thread read that same state, so a change takes effect for requests
 * handled after it. The getters return copies, which later requests don't alter.
 */
#include "TestService.h"

#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "Inbox.h"
#include "Listeners.h"
#include "Routes.h"
#include "SelfSignedCertificate.h"
#include "ServiceCore.h"

namespace storvane::test_support {

namespace net = boost::asio;

// The service's I/O thread. Stopping it destroys every pending connection.
struct TestService::Runtime {
    net::io_context io{1};
    // Keeps run() from returning while no connection or timer is pending.
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    std::thread thread;

    // The thread must be joined before io is destroyed, since it is still inside run(). It isn't
    // joinable when start() failed before launching it.
    ~Runtime() {
        work.reset();
        io.stop();
        if (thread.joinable()) thread.join();
    }
};

// Errors are returned before the thread exists, so a failed start only has to destroy what was
// built so far. Port 0 asks the system for a free port, and the listener's result is what the
// service reports.
std::expected<std::unique_ptr<TestService>, std::string> TestService::start(Options options) {
    auto core = std::make_shared<ServiceCore>(std::move(options.token));
    install_routes(core);
    auto runtime = std::make_unique<Runtime>();
    std::expected<std::uint16_t, std::string> port;
    std::string certificate_pem;
    if (options.tls) {
        auto certificate = SelfSignedCertificate::generate();
        if (!certificate) return std::unexpected(certificate.error());
        port = listen_tls(runtime->io, core, *certificate, options.port);
        // Moved only after the listener has had its use of the certificate. The text also marks
        // the service as a TLS one: the URL functions choose their scheme by whether it is empty.
        certificate_pem = std::move(certificate->certificate_pem);
    } else {
        port = listen_plain(runtime->io, core, options.port);
    }
    if (!port) return std::unexpected(port.error());
    // The pointer stays valid when the unique_ptr is moved into the service below, because the
    // Runtime itself doesn't move on the heap.
    runtime->thread = std::thread([io = &runtime->io] { io->run(); });
    // The constructor is private, so make_unique can't reach it.
    return std::unique_ptr<TestService>(
        new TestService(std::move(runtime), std::move(core), *port, std::move(certificate_pem)));
}

TestService::TestService(std::unique_ptr<Runtime> runtime, std::shared_ptr<ServiceCore> core,
                         std::uint16_t port, std::string certificate_pem)
    : runtime_(std::move(runtime)), core_(std::move(core)), port_(port),
      certificate_pem_(std::move(certificate_pem)) {}

// The I/O thread stops first: a handler that runs until then may call back
// into this service.
TestService::~TestService() {
    // Left to themselves, members are destroyed in reverse order, and core_ would be released
    // before the thread had stopped.
    runtime_.reset();
}

std::string TestService::origin() const {
    return std::string(!certificate_pem_.empty() ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

std::string TestService::base_url() const {
    return origin() + "/api/v3";
}

// The WebSocket address has its own scheme, so it can't be built from origin().
std::string TestService::inbox_events_url() const {
    return std::string(!certificate_pem_.empty() ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) +
           "/api/v3/inbox-events";
}

std::string TestService::download_url(std::string_view name) const {
    return origin() + "/downloads/" + std::string(name);
}

void TestService::set_token(std::string token) {
    core_->with_data([&](ServiceData& data) { data.token = std::move(token); });
}

std::expected<void, std::string> TestService::add_message(std::string visible_message_json) {
    return core_->with_data(
        [&](ServiceData& data) { return store_message(data, std::move(visible_message_json)); });
}

// Each message takes the lock on its own, so a client may see the first ones before the rest are
// in. The first failure stops the loop, and messages stored before it stay.
std::expected<void, std::string> TestService::add_messages(std::vector<std::string> visible_messages_json) {
    for (auto& message : visible_messages_json) {
        if (auto stored = add_message(std::move(message)); !stored) return stored;
    }
    return {};
}

// The lock is held while `write` runs, so no other message can take the id in between. For the
// same reason `write` must not call back into this service: it would wait for a mutex that its own
// thread holds.
std::expected<std::int64_t, std::string> TestService::append_message(
    std::function<std::expected<std::string, std::string>(std::int64_t inbox_id)> const& write) {
    return core_->with_data([&](ServiceData& data) -> std::expected<std::int64_t, std::string> {
        // The map is ordered by inbox id, so its last key is the highest: after 41 comes 42, and
        // an empty inbox starts at 1.
        auto const inbox_id = data.messages.empty() ? 1 : data.messages.rbegin()->first + 1;
        auto message = write(inbox_id);
        if (!message) return std::unexpected(std::move(message.error()));
        if (auto stored = store_message(data, std::move(*message)); !stored)
            return std::unexpected(stored.error());
        return inbox_id;
    });
}

// Ids start over too: the next append_message after this gets 1 again.
void TestService::clear_messages() {
    core_->with_data([](ServiceData& data) { data.messages.clear(); });
}

std::expected<void, std::string> TestService::add_category(std::string product_category_json) {
    return core_->with_data(
        [&](ServiceData& data) { return store_category(data, std::move(product_category_json)); });
}

// A second profile for the same user replaces the first.
void TestService::set_profile(std::string user_id, std::string user_profile_json) {
    core_->with_data([&](ServiceData& data) {
        data.profiles.insert_or_assign(std::move(user_id), std::move(user_profile_json));
    });
}

std::vector<RecordedPost> TestService::posts() const {
    // The lambda returns by value, so the copy is made while the lock is still held.
    return core_->with_data([](ServiceData& data) { return data.posts; });
}

void TestService::set_post_responder(PostResponder responder) {
    core_->with_data([&](ServiceData& data) { data.post_responder = std::move(responder); });
}

// Sends the frame without touching the inbox, so clients can be signalled when nothing has
// changed.
void TestService::signal_inbox(InboxFrame frame) {
    core_->signal_inbox(frame);
}

std::size_t TestService::inbox_socket_count() const {
    return core_->inbox_socket_count();
}

bool TestService::wait_for_inbox_sockets(std::size_t count, std::chrono::milliseconds timeout) const {
    return core_->wait_for_inbox_sockets(count, timeout);
}

// Adding an e-mail again replaces both its password and its role.
void TestService::add_account(std::string email, std::string password, std::string role) {
    core_->with_data([&](ServiceData& data) {
        data.accounts.insert_or_assign(std::move(email), Account{std::move(password), std::move(role)});
    });
}

void TestService::set_release(std::string windows_app_release_json) {
    core_->with_data([&](ServiceData& data) { data.release = std::move(windows_app_release_json); });
}

void TestService::set_download(std::string name, std::string content, bool chunked) {
    core_->with_data([&](ServiceData& data) {
        data.downloads.insert_or_assign(std::move(name), Download{std::move(content), chunked});
    });
}

void TestService::set_contact_inquiries(std::string json_array) {
    core_->with_data([&](ServiceData& data) { data.contact_inquiries = std::move(json_array); });
}

void TestService::set_provider_certifications(std::string json_array) {
    core_->with_data([&](ServiceData& data) { data.provider_certifications = std::move(json_array); });
}

// A path holds one fault at a time. Setting another replaces the old one together with its
// remaining count.
void TestService::set_fault(std::string path, Fault fault) {
    core_->with_data(
        [&](ServiceData& data) { data.faults.insert_or_assign(std::move(path), std::move(fault)); });
}

// Replies already planned keep their fault, since each plan carries its own copy. A reply held at
// a gate is therefore not released by this.
void TestService::clear_faults() {
    core_->with_data([](ServiceData& data) { data.faults.clear(); });
}

std::vector<RecordedRequest> TestService::requests() const {
    return core_->with_data([](ServiceData& data) { return data.requests; });
}

std::size_t TestService::request_count() const {
    return core_->with_data([](ServiceData& data) { return data.requests.size(); });
}

// Unlike the functions given to with_data, the handler runs without the core's lock, so it may use
// the control functions of this service. It runs before the reply is written, so a slow handler
// delays its client.
void TestService::add_route(std::string method, std::string_view pattern, Access access, Handler handler) {
    core_->add_route(std::move(method), pattern, access, std::move(handler));
}

} // namespace storvane::test_support
