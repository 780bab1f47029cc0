// The commands for the provider's account: adding a contact and applying
// for a certification, each through its coroutine into the account
// configuration conversation.

#include "provider_workspace/AccountCommands.h"

#include "conversations/ChatFixture.h"
#include "provider_workspace/AddContactDialog.h"
#include "provider_workspace/NewCertificationPage.h"
#include "provider_workspace/ProviderContexts.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::provider_workspace;

namespace {

constexpr char const* account_path = "/api/v3/conversations/1/messages";

struct ContactHarnessProps {
    ui::Signal<bool> open;
    friend bool operator==(ContactHarnessProps const&, ContactHarnessProps const&) = default;
};

// The shell's share of the contact dialog: its context and coroutine.
ui::Node ContactHarness(ContactHarnessProps const& props) {
    auto const mutations = new_contact_mutations_context();
    ui::use_context_provider<ContactMutationsContext>([&] { return mutations; });
    use_contact_mutation_actions(mutations);
    return props.open.get() ? ui::component<AddContactDialog>({props.open}) : ui::nothing();
}

struct CertificationHarnessProps {
    ui::Signal<ProviderPage> page;
    friend bool operator==(CertificationHarnessProps const&, CertificationHarnessProps const&) = default;
};

ui::Node CertificationHarness(CertificationHarnessProps const& props) {
    auto const conversations = new_conversations_context();
    ui::use_context_provider<ConversationsContext>([&] { return conversations; });
    auto const certifications = new_certification_applications_context();
    ui::use_context_provider<CertificationApplicationsContext>([&] { return certifications; });
    use_certification_application_actions(certifications);
    if (std::holds_alternative<provider_page::NewCertification>(props.page.get()))
        return ui::component<NewCertificationPage>({props.page});
    return ui::el("p")("Left the form");
}

class AccountCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture.provide_message_client(); }
    void add_account_conversation() {
        fixture.store.add_conversation(1, subject_json("user_config"));
        fixture.store.add_member(1, viewer);
    }
    std::vector<std::string> posts() const {
        std::vector<std::string> bodies;
        for (auto const& request : fixture.service->requests())
            if (request.method == "POST" && request.target == account_path) bodies.push_back(request.body);
        return bodies;
    }
    bool shows(std::string_view text) const { return fixture.host.find_by_text(text) != nullptr; }
    void type_into(std::string_view selector, std::string text) {
        fixture.host.type(*fixture.host.find(selector), std::move(text));
    }

    WorkspaceHost fixture;
};

// ---- adding a contact ----

class AddContactTest : public AccountCommandsTest {
  protected:
    void SetUp() override {
        AccountCommandsTest::SetUp();
        fixture.host.render<ContactHarness>({open});
    }
    void submit(std::string text) {
        type_into("input", std::move(text));
        fixture.click("Add");
    }
    ui::Signal<bool> open{true};
};

TEST_F(AddContactTest, TextThatIsNoUuidIsRefusedOnTheSpot) {
    for (auto text : {"not-a-uuid", "   ", "00000000-0000-0000-0000-00000000002"}) {
        submit(text);
        EXPECT_TRUE(shows("Enter a valid UUID.")) << text;
    }
    EXPECT_TRUE(fixture.stays_false(
        [&] { return !fixture.service->requests().empty() || !fixture.toasts->messages().empty(); }));
}

TEST_F(AddContactTest, APostThatFailsKeepsTheDialogAndTheSameContactsMessageId) {
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    submit(id_text(20));
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages()[0], "Your account profile has not synchronized. Try again shortly.");
    EXPECT_FALSE(shows("Enter a valid UUID."));

    add_account_conversation();
    auto refusal = test_support::Fault::error_response(403, "forbidden", "Contacts are closed");
    refusal.times = 2;
    fixture.service->set_fault(account_path, std::move(refusal));
    fixture.click("Add");
    ASSERT_TRUE(fixture.wait_for_toasts(2));
    EXPECT_EQ(fixture.toasts->messages()[1], "Contacts are closed");
    EXPECT_TRUE(open.peek());

    // Another contact is another command; the same one typed in braces and
    // capitals with blanks around is a retry.
    submit("0190a4c1-0000-7000-8000-0000000000ab");
    ASSERT_TRUE(fixture.wait_for_toasts(3));
    submit("  {0190A4C1-0000-7000-8000-0000000000AB}\n");
    ASSERT_TRUE(fixture.wait([&] { return !open.peek(); }));
    auto const bodies = posts();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_NE(ChatFixture::id_of(bodies[1]), ChatFixture::id_of(bodies[0]));
    EXPECT_EQ(ChatFixture::id_of(bodies[2]), ChatFixture::id_of(bodies[1]));
    EXPECT_NE(
        bodies[2].find(
            R"("content":{"type":"add_provider_contact","data":{"provider_user_id":"0190a4c1-0000-7000-8000-0000000000ab"}})"),
        std::string::npos)
        << bodies[2];

    // Opened again: empty, with a new message id.
    open.set(true);
    fixture.host.settle();
    EXPECT_EQ(fixture.host.find("input")->value(), "");
    submit("0190a4c1-0000-7000-8000-0000000000ab");
    ASSERT_TRUE(fixture.wait([&] { return posts().size() == 4; }));
    EXPECT_NE(ChatFixture::id_of(posts()[3]), ChatFixture::id_of(bodies[2]));
}

TEST_F(AddContactTest, WhileAPostRunsTheDialogCannotBeLeftOrResent) {
    add_account_conversation();
    auto const post = fixture.hold_next_reply(account_path);
    submit(id_text(20));
    ASSERT_TRUE(fixture.wait([&] { return post->arrivals() == 1; }));
    EXPECT_TRUE(fixture.button("Adding…").attribute("disabled").has_value());
    EXPECT_TRUE(fixture.button("Cancel").attribute("disabled").has_value());
    fixture.host.click(*fixture.host.find("div")); // the backdrop
    EXPECT_TRUE(open.peek());
    post->open();
    ASSERT_TRUE(fixture.wait([&] { return !open.peek(); }));
}

// ---- applying for a certification ----

class CertificationTest : public AccountCommandsTest {
  protected:
    void render() { fixture.host.render<CertificationHarness>({page}); }
    void choose(std::string_view kind) { fixture.click(kind); }
    void tick(std::string_view category) {
        auto const* label = fixture.host.find_by_text(category);
        while (label->tag() != "label")
            label = label->parent();
        fixture.host.click(*label->children()[0]);
    }
    void fill_in() {
        type_into("input[type=number]", "07");
        type_into("textarea", "Ran three stores for five years.");
    }

    ui::Signal<ProviderPage> page{ProviderPage(provider_page::NewCertification{})};
};

TEST_F(CertificationTest, AnOperationsManagerApplicationCarriesItsScope) {
    add_account_conversation();
    fixture.store.add_category(2, category_json(2, "Kitchen"));
    fixture.store.add_category(9, category_json(9, "Garden"));
    fixture.store.add_category(11, category_json(11, "Retired", false));
    render();
    EXPECT_TRUE(fixture.button("Product selection assistant").has_class("bg-emerald-50"));
    EXPECT_EQ(fixture.host.find("select"), nullptr);

    choose("Operations manager");
    ASSERT_TRUE(fixture.wait_for_text("Garden"));
    EXPECT_FALSE(shows("Retired"));
    EXPECT_EQ(fixture.host.find("select")->value(), "amazon");
    fixture.host.change(*fixture.host.find("select"), "e_bay");
    tick("Garden");
    tick("Kitchen");
    choose("Listing specialist");
    EXPECT_EQ(fixture.host.find("select"), nullptr);
    choose("Operations manager");
    EXPECT_EQ(fixture.host.find("select")->value(), "e_bay");
    fill_in();
    fixture.click("Submit application");
    ASSERT_TRUE(fixture.wait_for_text("Left the form"));
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_NE(
        posts()[0].find(
            R"("content":{"type":"apply_for_provider_certification","data":{"application":{"qualification":{"type":"operations_manager","platform":"e_bay","category_ids":[9,2]},"experience_years":7,"experience_summary":"Ran three stores for five years.","supporting_materials":""}}})"),
        std::string::npos)
        << posts()[0];
}

TEST_F(CertificationTest, AFailedSubmissionKeepsTheFormAndItsMessageId) {
    render();
    fill_in();
    fixture.click("Submit application");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages()[0], "Your account profile has not synchronized. Try again shortly.");

    add_account_conversation();
    fixture.service->set_fault(
        account_path, test_support::Fault::error_response(409, "conflict", "Already applied").once());
    fixture.click("Submit application");
    ASSERT_TRUE(fixture.wait_for_toasts(2));
    EXPECT_EQ(fixture.toasts->messages()[1], "Already applied");
    EXPECT_EQ(fixture.host.find("textarea")->value(), "Ran three stores for five years.");

    auto const post = fixture.hold_next_reply(account_path);
    fixture.click("Submit application");
    ASSERT_TRUE(fixture.wait([&] { return post->arrivals() == 1; }));
    EXPECT_TRUE(fixture.button("Submitting…").attribute("disabled").has_value());
    post->open();
    ASSERT_TRUE(fixture.wait_for_text("Left the form"));
    auto const bodies = posts();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(ChatFixture::id_of(bodies[0]), ChatFixture::id_of(bodies[1]));
    EXPECT_NE(bodies[1].find(R"("qualification":{"type":"product_selection_assistant"})"), std::string::npos)
        << bodies[1];
}

TEST_F(CertificationTest, AnEditedApplicationIsANewMessage) {
    add_account_conversation();
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render();
    fill_in();
    fixture.service->set_fault(account_path,
                               test_support::Fault::error_response(409, "conflict", "Try again").once());
    fixture.click("Submit application");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    ASSERT_TRUE(fixture.wait_for_text("Submit application"));
    type_into("textarea", "Ran four stores for five years.");
    fixture.click("Submit application");
    ASSERT_TRUE(fixture.wait_for_text("Left the form"));
    auto const bodies = posts();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(ChatFixture::id_of(bodies[1]), ChatFixture::id_of(bodies[0]));
    EXPECT_NE(bodies[1].find("Ran four stores"), std::string::npos);
}

TEST_F(CertificationTest, WithoutCategoriesTheManagerBlockSaysSo) {
    fixture.store.add_category(2, "{");
    render();
    ASSERT_TRUE(fixture.wait_for_toast("Unable to load product categories: "));
    choose("Operations manager");
    EXPECT_TRUE(shows("No product categories are available"));
}

} // namespace
