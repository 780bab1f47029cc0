#include "auth/SessionTask.h"

#include <type_traits>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "auth/LocalSession.h"
#include "database/ProjectionTopic.h"
#include "domain/Payloads.h"

namespace storvane::auth {

namespace net = boost::asio;
using database::ProjectionTopic;

namespace {

constexpr database::ProjectionTopicSet account_change_topics{
    ProjectionTopic::CurrentUser, ProjectionTopic::Messages, ProjectionTopic::Stores};

void set_session(ui::Signal<AuthState> const& auth_state, std::optional<AuthSession> session) {
    auth_state.update([&](AuthState& state) { state.session = std::move(session); });
}

// The previous account's rows would stay readable in the write-ahead log
// until its pages are reused. Emptying it comes after the step, which its
// commit decided, and once the window no longer shows the step as under
// way: a log that cannot be emptied now (another process checkpoints it,
// say) fails nothing of it. The next action waits for it all the same.
net::awaitable<void> empty_log(SessionServices const& services) {
    auto emptying = services.database.empty_log();
    (void)co_await std::move(emptying);
}

// The stored session is deleted (a failure of that is ignored: the row is
// checked again at the next start) and nobody is signed in.
net::awaitable<void> forget_session(SessionServices const& services,
                                    ui::Signal<AuthState> const& auth_state) {
    auto forget = [](sqlite::Connection& connection) { return delete_local_session(connection); };
    auto forgetting = services.database.write(std::move(forget));
    co_await std::move(forgetting);
    set_session(auth_state, std::nullopt);
}

net::awaitable<void> restore(SessionServices const& services, ui::Signal<AuthState> const& auth_state) {
    auto read = [vault = services.settings.vault](sqlite::Connection& connection) {
        return read_local_session(connection, vault);
    };
    auto reading = services.database.run(std::move(read));
    auto stored = co_await std::move(reading);
    if (!stored) {
        services.toasts->push("Unable to read the local session: " + stored.error().message);
        co_return;
    }
    if (!*stored) {
        set_session(auth_state, std::nullopt);
        co_return;
    }
    auto check = SessionCheck::refused;
    if (auto const& token = (*stored)->token) {
        auto checking = check_session(services.settings.endpoints, *token);
        check = co_await std::move(checking);
    }
    // Without a word from the service (no network, a service that is down)
    // the session stands: a new sign-in would empty the local copy, and
    // with it the read marks that live nowhere else. The workspace's own
    // requests meet the service when it is back.
    if (check != SessionCheck::refused) {
        set_session(auth_state, AuthSession{*(*stored)->token, (*stored)->role});
        co_return;
    }
    // Refused, or a token that no longer unprotects: the user signs in
    // again.
    co_await forget_session(services, auth_state);
}

// A session that the service refused later, to a pass or the inbox: what a
// refusal at start does. The account's rows stay until the next sign-in
// clears them, as they do then.
net::awaitable<void> end_refused_session(SessionServices const& services,
                                         ui::Signal<AuthState> const& auth_state, std::string const& token) {
    auto const& session = auth_state.peek().session;
    if (!session || session->token != token) co_return;
    co_await forget_session(services, auth_state);
}

// Whether the account changed.
net::awaitable<bool> sign_in(SessionServices const& services, ui::Signal<AuthState> const& auth_state,
                             std::string path, std::string body) {
    auto requesting = request_session(services.settings.endpoints, std::move(path), std::move(body));
    auto session = co_await std::move(requesting);
    if (!session) {
        services.toasts->push(std::move(session.error()));
        co_return false;
    }
    auto store = [vault = services.settings.vault, session = *session](sqlite::Connection& connection) {
        return store_new_session(connection, vault, session);
    };
    auto storing = services.database.write(std::move(store));
    auto stored = co_await std::move(storing);
    if (!stored) {
        services.toasts->push("Unable to save the local session: " + stored.error().message);
        co_return false;
    }
    database::publish_projection_change(services.events, account_change_topics);
    set_session(auth_state, AuthSession{std::move(session->token), session->role});
    co_return true;
}

// Whether the local data was cleared. Signing out never waits for the
// service: the card shows once the local session is gone, and the service
// is told afterwards, within its own bound, where neither a reply nor its
// absence changes anything here.
net::awaitable<bool> sign_out(SessionServices const& services, ui::Signal<AuthState> const& auth_state) {
    auto const session = auth_state.peek().session;
    if (session) {
        // The workspace goes first, and everything it runs for the account
        // with it: a page that a pass committed after the clear would stay
        // on disk under the next account.
        auth_state.update([](AuthState& state) { state.signing_out = true; });
        auto stopping = services.work.wait_until_idle();
        co_await std::move(stopping);
    }
    auto clear = [](sqlite::Connection& connection) { return clear_local_session(connection); };
    auto clearing = services.database.write(std::move(clear));
    auto cleared = co_await std::move(clearing);
    if (cleared)
        database::publish_projection_change(services.events, account_change_topics);
    else
        services.toasts->push("Unable to clear the local session: " + cleared.error().message);
    auth_state.update([](AuthState& state) {
        state.session.reset();
        state.signing_out = false;
    });
    if (session)
        net::co_spawn(services.settings.endpoints.io,
                      end_session_at_service(services.settings.endpoints, session->token), net::detached);
    co_return cleared.has_value();
}

} // namespace

net::awaitable<void> run_auth_session(ui::Actions<AuthAction> actions, ui::Signal<AuthState> auth_state,
                                      SessionServices services) {
    while (auto action = co_await actions.next()) {
        auto step = run_auth_action(std::move(*action), auth_state, services);
        co_await std::move(step);
    }
}

net::awaitable<void> run_auth_action(AuthAction action, ui::Signal<AuthState> const& auth_state,
                                     SessionServices const& services) {
    auth_state.update([](AuthState& state) { state.busy = true; });
    bool account_changed = false;
    if (std::holds_alternative<Restore>(action)) {
        co_await restore(services, auth_state);
        auth_state.update([](AuthState& state) { state.restoring = false; });
    } else if (auto* login = std::get_if<Login>(&action)) {
        std::string body;
        domain::write_login_request(body, login->request);
        account_changed = co_await sign_in(services, auth_state, "auth/login", std::move(body));
    } else if (auto* registration = std::get_if<Register>(&action)) {
        std::string body;
        domain::write_register_request(body, registration->request);
        account_changed = co_await sign_in(services, auth_state, "auth/register", std::move(body));
    } else if (auto* refused = std::get_if<SessionRefused>(&action)) {
        co_await end_refused_session(services, auth_state, refused->token);
    } else {
        account_changed = co_await sign_out(services, auth_state);
    }
    auth_state.update([](AuthState& state) { state.busy = false; });
    if (account_changed) co_await empty_log(services);
}

} // namespace storvane::auth
