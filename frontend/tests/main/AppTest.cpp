// The root component on the in-memory host, against the loopback service:
// the restoring screen, the sign-in card and its two forms, and the routing
// of each role to its workspace (stand-ins here, which show the role and
// the token they were given and offer a sign-out).

#include "main/App.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>

#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "auth/AuthAction.h"
#include "database/ProjectionEvents.h"
#include "main/AppEnvironment.h"
#include "main/WorkspaceMounts.h"
#include "messaging/MessageClient.h"
#include "support/InboxJson.h"
#include "support/ShellFixture.h"
#include "support/World.h"
#include "ui/MemoryHost.h"
#include "ui/RunOn.h"
#include "ui/Ui.h"
#include "workspace/WorkspaceClient.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;

namespace {

struct StandInProps {
    std::string role;
    std::string token;
    bool operator==(StandInProps const&) const = default;
};

// Sign-out goes through the coroutine found in the context, so this only works below a component
// that provides one for AuthAction. The click comes after this function has returned, so the
// handler keeps its own copy of the coroutine handle, not the reference.
ui::Node StandIn(StandInProps const& props) {
    auto const& session_task = ui::use_context<ui::Coroutine<auth::AuthAction>>();
    return ui::el("div")(
        ui::el("h1")(props.role + " workspace"), ui::el("p").attr("id", "token")(props.token),
        ui::el("button").on_click([session_task] { session_task.send(auth::SignOut{}); })("Sign out"));
}

// Each mount writes its role as a literal instead of receiving it, so the heading on screen tells
// which of the four the shell chose: a supplier who was given the merchant mount would read
// "merchant workspace" and fail the test.
main::WorkspaceMounts stand_ins() {
    return {
        .merchant =
            [](std::string token) {
                return ui::component<StandIn>({"merchant", std::move(token)});
            },
        .provider =
            [](std::string token) {
                return ui::component<StandIn>({"provider", std::move(token)});
            },
        .supplier =
            [](std::string token) {
                return ui::component<StandIn>({"supplier", std::move(token)});
            },
        .admin =
            [](std::string token) {
                return ui::component<StandIn>({"admin", std::move(token)});
            },
    };
}

// The tests compare the whole class attribute with these two strings, so a change to the styling
// of the tabs, even to the order of the classes, has to be made here too.
constexpr char const* highlighted_tab = "flex-1 rounded-lg bg-white py-2 text-sm font-medium shadow-sm";
constexpr char const* plain_tab = "flex-1 py-2 text-sm text-stone-500";

// Whether the pass of a PassingStandIn has ended, whatever ended it.
struct PassProbe {
    // Written when the pass ends on an I/O thread and read from the test's own thread, hence
    // atomic.
    std::atomic<bool> ended = false;
};

// A workspace stand-in that, like the real ones, builds its message client
// and runs a synchronisation pass on the I/O threads.
ui::Node PassingStandIn(StandInProps const& props) {
    auto const probe = ui::use_context<std::shared_ptr<PassProbe>>();
    auto const client = workspace::use_workspace_message_client(props.token);
    ui::use_task([client, probe]() -> boost::asio::awaitable<void> {
        // The pass's own end, seen on the I/O threads: the UI task's frame
        // may go later.
        auto pass = [](messaging::MessageClient client,
                       std::shared_ptr<PassProbe> probe) -> boost::asio::awaitable<bool> {
            // The flag is set by a destructor, so it is raised on a normal return, on an exception
            // and also when the suspended coroutine is destroyed. The reference stays good for
            // that long because the coroutine's parameters, the shared pointer among them, outlive
            // its local variables.
            struct Ended {
                PassProbe& probe;
                ~Ended() { probe.ended = true; }
            } const ended{*probe};
            auto syncing = messaging::trigger_sync(client);
            co_return (co_await std::move(syncing)).has_value();
        };
        // The lambda captures nothing and takes the client and the probe by value, so both live in
        // the pass's own coroutine frame. They stay alive there even if the UI task that started
        // the pass is gone first. The strand keeps the handlers of this pass from running at the
        // same time on two I/O threads.
        auto running = ui::run_on(boost::asio::make_strand(client.io()), pass(client, probe));
        co_await std::move(running);
    });
    return ui::component<StandIn>({props.role, props.token});
}

// One mount serves all four roles and always shows "merchant workspace", whoever signed in. A test
// that uses it cannot tell from the heading which role was routed, and so signs in as the
// merchant.
main::WorkspaceMounts passing_stand_ins() {
    auto const mount = [](std::string token) {
        return ui::component<PassingStandIn>({"merchant", std::move(token)});
    };
    return {mount, mount, mount, mount};
}

class AppTest : public ShellFixture {
  protected:
    // The request timeout can be raised for a test that holds a reply back for longer than ten
    // seconds, as the sign-out test does with its stalled page.
    void start(main::WorkspaceMounts workspaces = stand_ins(),
               std::chrono::milliseconds request_timeout = 10s) {
        start_on(host, std::move(workspaces), request_timeout);
    }
    // A run of the program on `on`, which may be another host than `host`.
    void start_on(ui::MemoryHost& on, main::WorkspaceMounts workspaces,
                  std::chrono::milliseconds request_timeout = 10s) {
        // Two hosts started in one test get the same database, events and, further down, the same
        // key file. That is what lets a second start find the session and messages which a first
        // one stored.
        on.provide_root(*database);
        on.provide_root(events);
        main::AppEnvironment environment;
        // The tests that look for a page request compare its full target, which ends in
        // "&limit=500"; a different number here has to be carried over to them.
        environment.service = {service->base_url(), service->inbox_events_url(), 500, request_timeout, 100ms};
        environment.io = runner.io();
        // The timeout given to start applies to the service settings above and not to these, which
        // have no limit.
        environment.session_timeouts = http::Timeouts::none();
        environment.session_key_file = key_file;
        // The refused sign-in test moves the host's clock on by just this long and then expects
        // the toast to be gone, so the two values have to change together.
        environment.toast_lifetime = 4s;
        environment.installed_version = "0.1.0";
        environment.agent_host = "127.0.0.1";
        environment.agent_path = "/mcp";
        on.provide_root(std::move(environment));
        on.render<main::AppShell>({workspaces});
    }

    // Returns as soon as the text is found, or false after 20 seconds without it. Callers assert
    // the result, since the steps that follow work on the screen they waited for.
    bool wait_for_text(std::string_view text) {
        return host.run_until([&] { return host.find_by_text(text) != nullptr; }, 20s);
    }

    // For what changes outside the interface (the service, the database),
    // which wakes no UI work: looks again at short intervals.
    bool wait_for(std::function<bool()> const& done, std::chrono::seconds timeout = 30s) {
        // The condition is asked before the deadline is looked at, so one that already holds
        // succeeds whatever the timeout.
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            // Waits by running the host, not by sleeping, so the interface's own work goes on
            // meanwhile. The 20 ms bound is what brings the condition up again when nothing wakes
            // the host.
            host.run_until(done, 20ms);
        }
        return true;
    }

    // Looks for the label shown at this moment. The submit button of the sign-in form, for
    // example, is "Enter workspace" at rest and "Please wait…" while a request is under way.
    ui::DomNode const& button(std::string_view label) {
        auto const* found = host.find_by_role("button", label);
        EXPECT_TRUE(found) << label;
        return *found;
    }

    // Gives an empty string when there is no h2, so that a comparison fails with a readable
    // message instead of following a null pointer.
    std::string heading() const {
        auto const* found = host.find("h2");
        return found ? found->text_content() : std::string();
    }

    // The aside element is there even with no toast, so only its direct div children count, and an
    // empty list means that nothing is being shown.
    std::vector<std::string> toasts() const {
        std::vector<std::string> texts;
        for (auto const* notice : host.find_all("aside > div"))
            texts.push_back(notice->text_content());
        return texts;
    }

    // Needs the card in its sign-in mode: the registration form has the same two inputs, but the
    // button is looked up by the sign-in form's label.
    void sign_in(std::string const& email, std::string const& password) {
        host.type(*host.find("input[type=email]"), email);
        host.type(*host.find("input[type=password]"), password);
        host.click(button("Enter workspace"));
    }

    // Compares the whole target, query included. "/api/v3/message-sync" does not match a request
    // for "/api/v3/message-sync?after_inbox_id=0&limit=500", so a caller has to spell out the
    // query.
    std::vector<test_support::RecordedRequest> requests_to(std::string_view path) const {
        std::vector<test_support::RecordedRequest> found;
        for (auto& request : service->requests())
            if (request.target == path) found.push_back(std::move(request));
        return found;
    }

    // A first run of the program signs in to the merchant's world and
    // synchronises it, then ends, its session stored; gives the number of
    // messages synchronised.
    std::int64_t sign_in_to_merchant_world() {
        auto world =
            test_support::build_world(test_support::WorldRole::merchant, test_support::start_of_today());
        // The e-mail, the password and the number of messages are taken out first, because the
        // world is moved into the service just below.
        auto const email = world.email;
        auto const password = world.password;
        auto const synced = static_cast<std::int64_t>(world.messages.size());
        EXPECT_TRUE(test_support::serve_world(*service, std::move(world)));
        // This run has a host of its own, local to the method. It is destroyed on return, which
        // ends the first run before the caller starts the second one on the fixture's host.
        ui::MemoryHost first;
        start_on(first, main::role_workspaces());
        // A fatal gtest assertion can only be used in a function that returns void, so the failure
        // is added by hand and the method returns early. Callers look at HasFailure before they go
        // on.
        if (!first.run_until([&] { return first.find_by_text("Welcome back"); }, 20s)) {
            ADD_FAILURE() << "no sign-in card";
            return synced;
        }
        first.type(*first.find("input[type=email]"), email);
        first.type(*first.find("input[type=password]"), password);
        first.click(*first.find_by_role("button", "Enter workspace"));
        EXPECT_TRUE(first.run_until([&] { return first.find_by_text("Harbor Linen Co."); }, 20s));
        // The cursor is the inbox id reached, and it is compared with the number of messages, so
        // the world's ids have to run from 1 without gaps. With 40 messages the wait ends at
        // cursor 40, and the next new message is 41.
        EXPECT_TRUE(
            wait_for([&] { return count("SELECT last_inbox_id FROM message_sync_progress") == synced; }));
        return synced;
    }

    // Covers two phases of one restart: first the service gives no answer and the stored session
    // must hold, then it answers with a refusal on a single path and the session must go. It uses
    // fatal assertions, which leave only this method, so the tests call it as their last step.
    void expect_card_after_later_refusal(char const* refusing, unsigned status) {
        sign_in_to_merchant_world();
        if (HasFailure()) return;
        // All three paths have to fall silent. If one of them still answered, the session could be
        // confirmed or refused before the second phase begins.
        for (auto const* path : {"/api/v3/auth/session", "/api/v3/message-sync", "/api/v3/inbox-events"})
            service->set_fault(path, test_support::Fault::dropped());
        start(main::role_workspaces());
        ASSERT_TRUE(wait_for_text("Harbor Linen Co.")) << "the workspace did not open from the local copy";
        // Shows that silence alone did not remove the session. Without this check, the zero at the
        // end would not prove that the refusal did it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 1);

        // The order matters: clearing after the new fault was set would remove that one too.
        // Afterwards only the path under test refuses, and the other two answer as usual.
        service->clear_faults();
        service->set_fault(refusing, test_support::Fault::error_status(status));
        ASSERT_TRUE(wait_for_text("Welcome back")) << "the stale workspace stayed on screen";
        EXPECT_FALSE(host.find_by_text("Harbor Linen Co."));
        EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    }

    // As a member of the derived class, the host is destroyed before the members of ShellFixture,
    // so the shell goes before the database and the service it was started with.
    ui::MemoryHost host;
};

// The request count is read once the card is on screen, so it covers the whole way there: without
// a stored session the service is not asked at all.
TEST_F(AppTest, WithoutAStoredSessionTheCardOpensInSignInMode) {
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    EXPECT_TRUE(host.find_by_text("Sign in to continue running your ecommerce operation."));
    EXPECT_EQ(button("Sign in").attribute("class"), highlighted_tab);
    EXPECT_EQ(button("Create account").attribute("class"), plain_tab);
    EXPECT_TRUE(host.find_by_text("One person. A whole ecommerce company."));
    EXPECT_EQ(host.find("main")->attribute("class"), "min-h-screen bg-cream text-ink font-sans");
    EXPECT_TRUE(host.find("aside")) << "the toast stack is always there";
    EXPECT_NE(host.head_html().find(R"(<link rel="stylesheet" href="app.css">)"), std::string::npos)
        << host.head_html();
    EXPECT_EQ(service->request_count(), 0u) << "nothing to check";

    auto const* email = host.find("input[type=email]");
    auto const* password = host.find("input[type=password]");
    ASSERT_TRUE(email && password);
    EXPECT_TRUE(email->attribute("required"));
    EXPECT_TRUE(password->attribute("required"));
    EXPECT_EQ(password->attribute("placeholder"), "At least 8 characters");
    EXPECT_EQ(host.find("form")->attribute("class"), "mt-7 space-y-5");
    EXPECT_EQ(host.find("form label")->text_content(), "Email");
    // In HTML a button without a type inside a form is a submit button, so the missing attribute
    // is what is wanted here.
    EXPECT_FALSE(host.find("form button")->attribute("type")) << "the submit button submits the form";
}

TEST_F(AppTest, TheTabsSwitchTheCardAndAHiddenFormLosesWhatWasTyped) {
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    host.click(button("Create account"));
    EXPECT_EQ(heading(), "Create your workspace account");
    EXPECT_TRUE(host.find_by_text("Choose your role and start building your business workspace."));
    // From here the tabs are reached by position, 0 for "Sign in" and 1 for "Create account", in
    // the order in which they stand in the document.
    EXPECT_EQ(host.find_all(".mt-8 > button")[1]->attribute("class"), highlighted_tab);
    EXPECT_EQ(host.find_all(".mt-8 > button")[0]->attribute("class"), plain_tab);
    EXPECT_TRUE(host.find("input[type=text]")) << "the registration form";

    // The count is taken after the switch has been drawn, so an equal count afterwards means that
    // the second click on the same tab did not touch the document.
    auto const edits = host.edit_count();
    host.click(*host.find_all(".mt-8 > button")[1]);
    EXPECT_EQ(host.edit_count(), edits) << "the mode shown already changes nothing";

    // Something has to be typed first, or the empty field at the end would prove nothing. Going to
    // sign-in removes the input, and coming back builds a new one.
    host.type(*host.find("input[type=text]"), "Ada");
    host.click(button("Sign in"));
    EXPECT_EQ(heading(), "Welcome back");
    EXPECT_FALSE(host.find("input[type=text]"));
    host.click(*host.find_all(".mt-8 > button")[1]);
    EXPECT_EQ(host.find("input[type=text]")->value(), "") << "a fresh registration form";
}

// All four rounds run on one host without a restart, so each also shows that the sign-out before
// it left a card that can be used again. The token is the same for every role; only the heading
// tells the workspaces apart.
TEST_F(AppTest, EachRoleSignsInToItsOwnWorkspaceWithTheSessionToken) {
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    for (std::string const role : {"merchant", "provider", "supplier", "admin"}) {
        SCOPED_TRACE(role);
        sign_in(role + "@example.com", account_password);
        ASSERT_TRUE(wait_for_text(role + " workspace"));
        EXPECT_FALSE(host.find("section")) << "the card is gone";
        EXPECT_EQ(host.find("#token")->text_content(), session_token);
        host.click(button("Sign out"));
        ASSERT_TRUE(wait_for_text("Welcome back")) << "back to the card in the mode last selected";
        EXPECT_EQ(host.find("input[type=email]")->value(), "") << "a fresh form";
    }
    // The service hears of each sign-out after the card is back, so the
    // last may still be on its way.
    EXPECT_TRUE(wait_for([&] { return requests_to("/api/v3/auth/logout").size() == 4u; }))
        << requests_to("/api/v3/auth/logout").size();
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AppTest, AfterRegisteringAndSigningOutTheCardKeepsItsRegistrationMode) {
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    host.click(button("Create account"));
    host.type(*host.find("input[type=text]"), "  Ada Lovelace ");
    host.type(*host.find("input[type=email]"), "ada@example.com");
    host.type(*host.find("input[type=password]"), "pw");
    host.click(*host.find("form > button"));
    ASSERT_TRUE(wait_for_text("merchant workspace")) << "the role is merchant unless another is picked";
    auto const registrations = requests_to("/api/v3/auth/register");
    ASSERT_EQ(registrations.size(), 1u);
    // The body is compared as a whole, so the order of the fields counts, and the spaces around
    // the name must reach the service untrimmed.
    EXPECT_EQ(registrations[0].body,
              R"({"email":"ada@example.com","password":"pw","role":"merchant","name":"  Ada Lovelace "})");
    host.click(button("Sign out"));
    ASSERT_TRUE(wait_for_text("Create your workspace account"));
}

TEST_F(AppTest, TheRolePickerOnlyMovesTheSelection) {
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    host.click(button("Create account"));
    // Collects every highlighted option and not just the first, so comparing with a list of one
    // name also proves that the previous choice was released.
    auto const selected = [&] {
        std::vector<std::string> names;
        for (auto const* option : host.find_all(".grid > button"))
            if (option->has_class("bg-moss")) names.push_back(option->text_content());
        return names;
    };
    EXPECT_EQ(selected(), std::vector<std::string>{"Merchant"});
    EXPECT_EQ(host.find_all(".grid > button").size(), 3u) << "no administrator option";
    EXPECT_EQ(host.find_by_text("Account role")->attribute("class"), "mb-2 block text-sm font-medium");
    host.click(button("Supplier"));
    EXPECT_EQ(selected(), std::vector<std::string>{"Supplier"});
    // Without this type the option would act as a submit button, and picking a role would send the
    // form.
    EXPECT_EQ(button("Supplier").attribute("type"), "button");
    host.click(button("Merchant"));
    EXPECT_EQ(selected(), std::vector<std::string>{"Merchant"});
    host.click(button("Service provider"));
    host.type(*host.find("input[type=text]"), "Grace");
    host.type(*host.find("input[type=email]"), "grace@example.com");
    host.type(*host.find("input[type=password]"), "secret-pass");
    EXPECT_EQ(service->request_count(), 0u) << "picking and typing send nothing";
    host.submit(*host.find("form"));
    ASSERT_TRUE(wait_for_text("provider workspace"));
}

TEST_F(AppTest, ARefusedSignInKeepsWhatWasTypedAndShowsTheServicesMessage) {
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    // The delay keeps the form busy long enough for its waiting state to be seen. It applies to
    // one request only.
    service->set_fault("/api/v3/auth/login", test_support::Fault::slow(400ms).once());
    sign_in("admin@example.com", "wrong password");
    ASSERT_TRUE(host.run_until([&] { return host.find_by_role("button", "Please wait…") != nullptr; }));
    EXPECT_TRUE(button("Please wait…").attribute("disabled")) << "no second submission while busy";
    ASSERT_TRUE(wait_for_text("Invalid e-mail address or password."));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Invalid e-mail address or password."});
    // The toast and the end of the busy state need not arrive in the same update, so the button is
    // waited for before its disabled attribute is read.
    EXPECT_TRUE(host.run_until([&] { return host.find_by_role("button", "Enter workspace") != nullptr; }));
    EXPECT_FALSE(button("Enter workspace").attribute("disabled"));
    EXPECT_EQ(host.find("input[type=email]")->value(), "admin@example.com");
    EXPECT_EQ(host.find("input[type=password]")->value(), "wrong password");
    host.advance(4s);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AppTest, AStoredSessionIsCheckedBehindTheRestoringScreenAndOpensItsWorkspace) {
    store_session(session_token, "supplier");
    // Holding the reply back for half a second keeps the restoring screen up long enough to be
    // found; an immediate answer could replace it before the first look.
    service->set_fault("/api/v3/auth/session", test_support::Fault::slow(500ms).once());
    start();
    ASSERT_TRUE(wait_for_text("Restoring your workspace…"));
    EXPECT_FALSE(host.find("form"));
    ASSERT_TRUE(wait_for_text("supplier workspace"));
    EXPECT_EQ(host.find("#token")->text_content(), session_token);
    EXPECT_EQ(requests_to("/api/v3/auth/session").size(), 1u);
}

// A refusal at start differs from a refused sign-in: the user did nothing that calls for a
// message, so the card comes up silently, and the stored row is deleted.
TEST_F(AppTest, AnExpiredStoredSessionLeadsToTheCardWithoutAToast) {
    store_session("expired", "admin");
    start();
    ASSERT_TRUE(wait_for_text("Welcome back"));
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
}

TEST_F(AppTest, WithoutAWordFromTheServiceTheStoredSessionOpensItsWorkspaceAndThePassResumesFromItsCursor) {
    auto const synced = sign_in_to_merchant_world();
    if (HasFailure()) return;
    auto const stored = count("SELECT COUNT(*) FROM synced_messages");
    auto const read_marks = count("SELECT COUNT(*) FROM conversation_read_state");

    // The service answers nothing while the program starts again: every
    // connection ends without a reply. Meanwhile the inbox grows.
    for (auto const* path : {"/api/v3/auth/session", "/api/v3/message-sync", "/api/v3/inbox-events"})
        service->set_fault(path, test_support::Fault::dropped());
    // Added once the paths are silent, so the pass of the restarted program cannot have fetched
    // them before the service is back.
    ASSERT_TRUE(service->add_messages({message_json(synced + 1), message_json(synced + 2)}));
    auto const requests_before = service->request_count();
    start(main::role_workspaces());
    ASSERT_TRUE(wait_for_text("Harbor Linen Co.")) << "the workspace did not open from the local copy";
    EXPECT_FALSE(host.find("input[type=email]"));
    // The toast marks that a pass has been tried and has failed. Only then do the unchanged counts
    // below say that a failed pass leaves the local copy alone.
    ASSERT_TRUE(wait_for([&] { return !toasts().empty(); })) << "the failed pass says nothing";
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), stored);
    EXPECT_EQ(count("SELECT COUNT(*) FROM conversation_read_state"), read_marks);

    // Back: the loop's next cycle goes on from where the last pass ended.
    service->clear_faults();
    ASSERT_TRUE(
        wait_for([&] { return count("SELECT last_inbox_id FROM message_sync_progress") == synced + 2; }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), stored + 2);
    auto const requests = service->requests();
    // The service's record still holds the first run's requests, which rightly began at cursor 0.
    // They are cut off here, or the check for a fetch from 0 would find them.
    auto const since_restart = std::ranges::subrange(
        requests.begin() + static_cast<std::ptrdiff_t>(requests_before), requests.end());
    // If the first run ended at 40, the target is
    // "/api/v3/message-sync?after_inbox_id=40&limit=500", and the two new messages are 41 and 42.
    auto const from_cursor = "/api/v3/message-sync?after_inbox_id=" + std::to_string(synced) + "&limit=500";
    EXPECT_TRUE(std::ranges::any_of(since_restart,
                                    [&](auto const& request) { return request.target == from_cursor; }));
    EXPECT_TRUE(std::ranges::none_of(since_restart, [](auto const& request) {
        return request.target.starts_with("/api/v3/message-sync?after_inbox_id=0&");
    })) << "the whole inbox was fetched again";
    EXPECT_NE(host.find_by_text("Harbor Linen Co."), nullptr);
}

// A start without a word from the service keeps the session; once the
// service answers again it refuses the token (it expired meanwhile) to a
// pass or to the inbox handshake: the session ends as one refused at start
// does, and the card replaces the stale workspace.
TEST_F(AppTest, AKeptSessionThatALaterPassFindsRefusedLeadsToTheCard) {
    expect_card_after_later_refusal("/api/v3/message-sync", 401);
}

// The handshake refuses with 403 where the pass above refuses with 401; either status has to end
// the session.
TEST_F(AppTest, AKeptSessionThatTheInboxHandshakeFindsRefusedLeadsToTheCard) {
    expect_card_after_later_refusal("/api/v3/inbox-events", 403);
}

TEST_F(AppTest, SignOutClearsTheAccountOnlyOnceItsWorkspaceHasStopped) {
    // The account's page stalls half-way: the workspace's pass is in flight
    // until something stops it. Nor does the client give up on it meanwhile.
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2)}));
    service->set_fault("/api/v3/message-sync", test_support::Fault::stalled_mid_body(10min).once());
    auto const probe = std::make_shared<PassProbe>();
    host.provide_root(probe);
    start(passing_stand_ins(), 10min);
    ASSERT_TRUE(wait_for_text("Welcome back"));
    sign_in("merchant@example.com", account_password);
    ASSERT_TRUE(wait_for_text("merchant workspace"));
    ASSERT_TRUE(
        wait_for([&] { return !requests_to("/api/v3/message-sync?after_inbox_id=0&limit=500").empty(); }));
    // The pass must still be running before the sign-out. Had it ended by itself, finding it ended
    // at the clear would say nothing about the order.
    ASSERT_FALSE(probe->ended);

    // The sign-out announces the change of account right after its clear
    // commits, before anything else of the interface moves: look at the
    // pass then. (The task starts, and subscribes, before the click's
    // action runs.)
    auto const pass_ended_at_clear = std::make_shared<std::optional<bool>>();
    host.tasks().spawn([events = events, probe, pass_ended_at_clear]() -> boost::asio::awaitable<void> {
        auto changes =
            database::subscribe_projection_changes(events, {database::ProjectionTopic::CurrentUser});
        auto waiting = database::wait_for_projection_change(changes);
        if (co_await std::move(waiting)) *pass_ended_at_clear = probe->ended.load();
    });
    host.click(button("Sign out"));
    ASSERT_TRUE(wait_for_text("Welcome back"));
    ASSERT_TRUE(pass_ended_at_clear->has_value());
    EXPECT_TRUE(**pass_ended_at_clear) << "the data was cleared while the workspace's pass still ran";
    EXPECT_TRUE(probe->ended);
    EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), 0) << "no message of the account on disk";
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    EXPECT_TRUE(toasts().empty());
}

// The cursor has to go with the messages at each sign-out. If it stayed at 3, the next account's
// pass would ask only for later ids, and the wait for three rows would run out. Since the table is
// checked to be empty after each round, the three rows belong to the account just signed in.
TEST_F(AppTest, EachRealWorkspaceStopsOnSignOutAndLeavesNothingOfTheAccount) {
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2), message_json(3)}));
    start(main::role_workspaces());
    ASSERT_TRUE(wait_for_text("Welcome back"));
    for (std::string const role : {"merchant", "provider", "supplier", "admin"}) {
        SCOPED_TRACE(role);
        sign_in(role + "@example.com", account_password);
        // Its first pass has committed the account's messages.
        ASSERT_TRUE(wait_for([&] { return count("SELECT COUNT(*) FROM synced_messages") == 3; }));
        host.click(button("Sign out"));
        ASSERT_TRUE(wait_for_text("Welcome back"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    }
}

} // namespace
