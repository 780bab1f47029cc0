// The store coroutine and the add-store form that feeds it.

#include <regex>

#include "stores/AddStorePage.h"
#include "stores/Stores.h"
#include "workspace/WorkspaceHost.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::stores;
using test_support::Fault;

namespace {

// The same 2 is written into posts_path; the two have to change together.
constexpr std::int64_t config_conversation = 2;
constexpr char const* posts_path = "/api/v3/conversations/2/messages";

// What the merchant shell does for its stores, and the store names shown.
ui::Node StoresHarness() {
    // This one context is both provided to the components below and handed to use_store_actions;
    // the loading text and the names are read back from it.
    auto const stores = new_stores_context();
    ui::use_context_provider<StoresContext>([&] { return stores; });
    use_store_actions(stores);
    std::vector<ui::Node> names;
    for (auto const& store : stores.stores.get())
        names.push_back(ui::el("li").key(store.store_id)("store " + std::to_string(store.store_id)));
    return ui::el("div")(ui::el("p")(stores.loading.get() ? "stores loading" : "stores loaded"),
                         ui::el("ul")(std::move(names)), ui::component<AddStorePage>());
}

// Gives the first 36-character id in the body, hyphens included, or an empty string when there is
// none. The quote before id in the pattern keeps longer keys that end in id from matching.
std::string posted_id(std::string const& body) {
    std::smatch match;
    if (!std::regex_search(body, match, std::regex(R"re("id":"([0-9a-f-]{36})")re"))) return {};
    return match[1];
}

class StoreActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture.provide_message_client();
        // The row the form needs to find its conversation. It is in place before anything renders;
        // a test for its absence has to delete it again before calling render().
        fixture.store.add_conversation(config_conversation, subject_json("user_config"));
    }
    // Loading is asynchronous, so the helper returns once the harness shows that it has ended.
    // Faults and rows meant for the first load have to be set up before this call.
    void render() {
        fixture.host.render<StoresHarness>();
        ASSERT_TRUE(fixture.wait_for_text("stores loaded"));
    }
    // Looks the field up anew on every call, so no node is held across renders. ASSERT macros work
    // only in functions returning void, so a missing field throws, which fails the test.
    ui::DomNode const& field(std::string_view placeholder) {
        auto const* node = fixture.host.find_by_role("textbox", placeholder);
        if (!node) throw std::runtime_error("no field " + std::string(placeholder));
        return *node;
    }
    // An empty focus leaves that field untouched; it does not clear text already there.
    void fill(std::string name, std::string url, std::string focus = {}) {
        fixture.host.type(field("For example: Northwind Home"), std::move(name));
        fixture.host.type(field("https://…"), std::move(url));
        if (!focus.empty())
            fixture.host.type(field("Target market, product direction, or current ideas"), std::move(focus));
    }
    void submit() { fixture.click("Start store setup"); }
    std::vector<std::string> bodies() { return posted_bodies(*fixture.service); }
    // Every command that reached the service, refused ones included.
    std::vector<std::string> command_requests() {
        std::vector<std::string> found;
        for (auto const& request : fixture.service->requests())
            if (request.method == "POST" && request.target == posts_path) found.push_back(request.body);
        return found;
    }

    WorkspaceHost fixture;
};

TEST_F(StoreActionsTest, AnAcceptedStoreIsPostedAsTypedAndTheFormStartsAfresh) {
    render();
    // A platform other than the form's default, so that both the posted value and the later return
    // to "amazon" show something.
    fixture.host.change(*fixture.host.find("select"), "shopify");
    fill("  Corner Shop ", "https://corner.example");
    submit();
    // The name field empties only when the store was accepted, so the post is recorded by the time
    // it is read below.
    ASSERT_TRUE(fixture.wait([&] {
        return fixture.host.find_by_role("textbox", "For example: Northwind Home")->value().empty();
    }));
    auto const posts = fixture.service->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].conversation_id, config_conversation);
    // The match covers the whole content object, so the spaces around the name and the empty
    // direction have to arrive exactly as typed.
    EXPECT_NE(
        posts[0].body.find(R"("content":{"type":"create_store","data":{"definition":{"platform":"shopify",)"
                           R"("name":"  Corner Shop ","url":"https://corner.example","direction":""}}})"),
        std::string::npos)
        << posts[0].body;
    auto const first_id = posted_id(posts[0].body);
    // Index 14 is the version digit of a UUID: eight digits, a hyphen, four digits and another
    // hyphen come before it. Version 7 ids start with a timestamp.
    EXPECT_EQ(first_id[14], '7'); // a time-ordered id
    EXPECT_EQ(fixture.host.find("select")->value(), "amazon");
    EXPECT_EQ(field("https://…").value(), "");

    // The platform is not chosen again, so this post also shows that the reset form really sends
    // "amazon".
    fill("Second", "https://second.example", "Tea");
    submit();
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 2; }));
    EXPECT_NE(posted_id(bodies()[1]), first_id);
    EXPECT_NE(bodies()[1].find(
                  R"("platform":"amazon","name":"Second","url":"https://second.example","direction":"Tea")"),
              std::string::npos);
    EXPECT_TRUE(fixture.toasts->messages().empty());
}

TEST_F(StoreActionsTest, ARefusedStoreKeepsTheFormAndItsIdForTheRetry) {
    // The fault answers a single request, so the retry below gets through.
    fixture.service->set_fault(
        posts_path, Fault::error_response(422, "invalid_store", "The store URL is not reachable.").once());
    render();
    fill("Corner", "https://corner.example");
    submit();
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages()[0], "The store URL is not reachable.");
    // The button carries another label while a command is under way; waiting for this one makes
    // sure that the second submit finds it.
    ASSERT_TRUE(fixture.wait_for_text("Start store setup"));
    EXPECT_EQ(field("For example: Northwind Home").value(), "Corner");
    submit();
    // The service records only what it accepted; the refused attempt is
    // among the requests it received.
    ASSERT_TRUE(fixture.wait([&] { return fixture.service->posts().size() == 1; }));
    ASSERT_TRUE(fixture.wait([&] { return field("For example: Northwind Home").value().empty(); }));
    auto const attempts = command_requests();
    ASSERT_EQ(attempts.size(), 2u);
    // Nothing was edited between the two submits, so the retry has to reuse the id.
    EXPECT_EQ(posted_id(attempts[0]), posted_id(attempts[1]));
    EXPECT_EQ(fixture.toasts->messages().size(), 1u);
}

TEST_F(StoreActionsTest, AnEditedStoreIsANewMessageAndTheSameOneRetriesUnderItsId) {
    // Each refused post may still have reached the service, which drops a
    // second message under the same id as a repeat.
    auto refusal = Fault::error_response(422, "invalid_store", "The store URL is not reachable.");
    // Four attempts follow: the first three are refused and the fourth is accepted, which is what
    // empties the form at the end.
    refusal.times = 3;
    fixture.service->set_fault(posts_path, std::move(refusal));
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render();
    std::size_t tried = 0;
    // Waits first for the request to arrive and then for the button to regain its label, so that
    // the next edit falls after the reply and not during the send.
    auto attempt = [&] {
        submit();
        ++tried;
        ASSERT_TRUE(fixture.wait([&] { return command_requests().size() == tried; }));
        ASSERT_TRUE(fixture.wait_for_text("Start store setup"));
    };
    fill("Corner", "https://corner.example");
    attempt();
    attempt();
    fixture.host.type(field("For example: Northwind Home"), "Corner Shop");
    attempt();
    fixture.host.change(*fixture.host.find("select"), "etsy");
    attempt();
    ASSERT_TRUE(
        fixture.wait([&] { return field("For example: Northwind Home").value().empty(); })); // accepted
    // The requests in order are the first try, the unchanged retry, the new name and the new
    // platform, so the ids run A, A, B, C.
    auto const ids = command_requests();
    EXPECT_EQ(posted_id(ids[1]), posted_id(ids[0])) << "the same store again";
    EXPECT_NE(posted_id(ids[2]), posted_id(ids[0])) << "an edited name";
    EXPECT_NE(posted_id(ids[3]), posted_id(ids[2])) << "another platform";
    EXPECT_NE(ids[3].find(R"("platform":"etsy","name":"Corner Shop")"), std::string::npos) << ids[3];
}

TEST_F(StoreActionsTest, TheButtonIsBusyWhileTheCommandIsOnItsWay) {
    // Set up before submitting: the reply is held until open() is called, which keeps the form in
    // its busy state for as long as the checks need.
    auto const post = fixture.hold_next_reply(posts_path);
    render();
    fill("Corner", "https://corner.example");
    submit();
    ASSERT_TRUE(fixture.wait([&] { return post->arrivals() == 1; }));
    EXPECT_TRUE(fixture.button("Creating…").attribute("disabled").has_value());
    // The request has already arrived with "Corner" in it. The fields stay editable meanwhile, but
    // acceptance clears whatever they hold by then, so this text is lost.
    fixture.host.type(field("For example: Northwind Home"), "Typed meanwhile");
    post->open();
    ASSERT_TRUE(fixture.wait_for_text("Start store setup"));
    EXPECT_EQ(field("For example: Northwind Home").value(), ""); // cleared with the accepted store
    EXPECT_EQ(fixture.service->posts().size(), 1u);
}

TEST_F(StoreActionsTest, WithoutTheAccountConversationNothingIsPosted) {
    // Removes the row added in SetUp, so the form has no conversation to post into. The message
    // then comes from the client, and the typed store stays for a later try.
    ok(fixture.store.connection().execute("DELETE FROM conversation_projection"));
    render();
    fill("Corner", "https://corner.example");
    submit();
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages()[0],
              "The account configuration conversation has not synchronized. Try again shortly.");
    EXPECT_TRUE(fixture.service->posts().empty());
    EXPECT_EQ(field("For example: Northwind Home").value(), "Corner");
}

TEST_F(StoreActionsTest, TheListFollowsStoreChangesOnly) {
    fixture.store.add_store(Table::stores, 5, 50, "active");
    render();
    EXPECT_NE(fixture.host.find_by_text("store 5"), nullptr);
    // The row is in the database before either publish, so only the topic decides when the list
    // picks it up. It goes into the pending table, which feeds the same list as the active stores.
    fixture.store.add_store(Table::pending_stores, 6, 60, "configuring_categories");
    fixture.publish({database::ProjectionTopic::StoreGroups, database::ProjectionTopic::Conversations});
    EXPECT_TRUE(fixture.stays_false([&] { return fixture.host.find_by_text("store 6") != nullptr; }));
    fixture.publish({database::ProjectionTopic::Stores});
    ASSERT_TRUE(fixture.wait_for_text("store 6"));

    // The loader knows no status "paused", so reading the row fails and with it the whole load.
    // The list shown before has to survive that.
    ok(fixture.store.connection().execute("UPDATE store_projection SET status = 'paused'"));
    fixture.publish({database::ProjectionTopic::Stores});
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages()[0], "Unable to load stores: Matching variant not found");
    EXPECT_NE(fixture.host.find_by_text("store 6"), nullptr);
}

TEST_F(StoreActionsTest, AFailedFirstLoadStillEndsTheLoading) {
    fixture.store.add_store(Table::stores, 5, 50, "paused");
    // render() itself waits for "stores loaded", so it passes only if the failed load also clears
    // the loading flag.
    render();
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_TRUE(fixture.toasts->messages()[0].starts_with("Unable to load stores: "));
}

} // namespace
