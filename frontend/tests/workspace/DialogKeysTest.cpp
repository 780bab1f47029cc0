// Every dialog of the workspaces with the keyboard, one row each: it takes
// the focus when it opens, keeps Tab and Shift+Tab inside, closes on
// Escape and gives the focus back to the control that opened it; a dialog
// that sends while it is open stays open, against Escape, its backdrop and
// its close button, until the send has ended.

#include <functional>
#include <memory>
#include <optional>

#include "admin_workspace/AdminFixtures.h"
#include "admin_workspace/AdminWorkspace.h"
#include "conversations/ChatFixture.h"
#include "provider_workspace/ProviderWorkspace.h"
#include "workspace/ShellRoots.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

namespace subject = domain::conversation_subject;
namespace prompt = domain::conversation_interaction;
namespace kind = domain::message_content;

// The page a dialog opens from, mounted and loaded.
class Scene {
  public:
    virtual ~Scene() = default;
    virtual WorkspaceHost& workspace() = 0;
};

// The administrator's review of application 42 (conversation 420).
class ReviewScene : public Scene {
  public:
    ReviewScene() {
        host.service->set_provider_certifications(
            json_array({certification_item({.id = 42, .status = "reviewing", .assigned = true})}));
        host.host.render<admin_workspace::AdminWorkspace>({workspace_token});
        if (!host.wait([&] { return host.host.find_by_role("button", "Under review") != nullptr; }))
            throw std::runtime_error("no list: " + host.html());
        host.click("Under review");
        if (!host.wait([&] { return host.host.find_by_role("button", "Continue review") != nullptr; }))
            throw std::runtime_error("no review to continue: " + host.html());
        host.click("Continue review");
        if (!host.wait_for_text("Provider certification #42"))
            throw std::runtime_error("no review: " + host.html());
    }
    WorkspaceHost& workspace() override { return host; }

  private:
    WorkspaceHost host;
    ShellRoots roots{host, domain::UserRole::admin};
};

// A conversation chat whose viewer takes part in `role`, with `prompts`,
// once it has loaded its messages and its two categories.
class ChatScene : public Scene, public ChatFixture {
  public:
    ChatScene(std::string_view role, domain::ConversationSubject subject,
              std::vector<domain::ConversationInteraction> prompts) {
        join(role);
        for (auto [number, name] : {std::pair{2, "Kitchen"}, std::pair{5, "Garden"}})
            fixture.store.add_category(number, category_json(number, name));
        open_loaded(summary(std::move(subject), std::move(prompts)));
    }
    // The categories are only seen in the catalog: it is opened and closed
    // once they show, so that the one the test opens has them from the start.
    void load_categories() {
        fixture.click("Confirm product categories");
        if (!fixture.wait([&] { return fixture.host.find_all("label input").size() == 2; }))
            throw std::runtime_error("no categories: " + fixture.html());
        fixture.click("Close");
    }
    WorkspaceHost& workspace() override { return fixture; }
};

// The provider shell on its conversations page, the account's own
// conversation (1) synchronised.
class ProviderShellScene : public Scene {
  public:
    ProviderShellScene() {
        host.store.add_conversation(1, subject_json("user_config"));
        host.store.add_member(1, viewer);
        host.host.render<provider_workspace::ProviderWorkspace>({workspace_token});
        host.click("Conversations");
    }
    WorkspaceHost& workspace() override { return host; }

  private:
    WorkspaceHost host;
    ShellRoots roots{host, domain::UserRole::provider};
};

struct SendWhileOpen {
    std::function<void(WorkspaceHost&)> fill_in; // what the send needs
    char const* send;                            // the button that sends
    char const* path;                            // where it goes, held at the service
    std::optional<char const*> close_button;     // besides Escape and the backdrop
};

struct DialogCase {
    char const* name;
    std::function<std::unique_ptr<Scene>()> page;
    char const* opener;
    char const* shown; // a text of the dialog
    // The controls the focus visits, from the one it takes at the opening,
    // one Tab each, before it comes round to that one again.
    std::vector<std::string> tab_order;
    std::optional<SendWhileOpen> send = std::nullopt;
};

void PrintTo(DialogCase const& c, std::ostream* out) {
    *out << c.name;
}

// The name a screen reader gives the control, or its tag where it has none
// (an icon button, a field without a label of its own).
std::string name_of(ui::DomNode const* node) {
    if (!node) return "nothing";
    if (auto placeholder = node->attribute("placeholder")) return *placeholder;
    if (auto title = node->attribute("title")) return *title;
    if (node->parent() && node->parent()->tag() == "label") return "box " + node->parent()->text_content();
    if (auto text = node->text_content(); !text.empty()) return text;
    if (node->tag() == "button" && !node->children().empty() && node->children()[0]->tag() == "svg")
        return "icon button";
    return node->tag() + (node->attribute("type") ? "[" + *node->attribute("type") + "]" : "");
}

ui::DomNode const& dialog_backdrop(WorkspaceHost& fixture) {
    auto const* panel = fixture.host.find("[aria-modal=true]");
    if (!panel) throw std::runtime_error("no dialog in " + fixture.html());
    return *panel->parent();
}

std::vector<DialogCase> dialog_cases() {
    auto review = [] { return std::make_unique<ReviewScene>(); };
    auto chat = [](std::string_view role, domain::ConversationSubject subject,
                   std::vector<domain::ConversationInteraction> prompts) {
        return [=] { return std::make_unique<ChatScene>(role, subject, prompts); };
    };
    auto catalog_chat = [] {
        auto scene = std::make_unique<ChatScene>(
            "owner", subject::BuildStore{5},
            std::vector<domain::ConversationInteraction>{prompt::StoreCategoryConfirmation{id(50)}});
        scene->load_categories();
        return scene;
    };
    auto shell = [] { return std::make_unique<ProviderShellScene>(); };
    auto const reason = [](WorkspaceHost& fixture) {
        fixture.host.type(*fixture.host.find_by_role("textbox", "Reason for rejection"),
                          "Not enough experience");
    };
    auto const contact = [](WorkspaceHost& fixture) {
        fixture.host.type(*fixture.host.find("[aria-modal=true] input"), id_text(20));
    };
    char const* const review_path = "/api/v3/conversations/420/messages";
    return {
        {"reject",
         review,
         "Reject",
         "Reject certification",
         // The field first, though the close button comes before it.
         {"Reason for rejection", "Cancel", "icon button"},
         SendWhileOpen{reason, "Confirm rejection", review_path, "icon button"}},
        {"approve",
         review,
         "Approve certification",
         "This provider qualification will become active immediately.",
         {"icon button", "Cancel", "Confirm approval"},
         SendWhileOpen{nullptr, "Confirm approval", review_path, "icon button"}},
        {"members", chat("owner", subject::BuildStore{5}, {}), "Members", "Current members", {"Close"}},
        {"invitation",
         chat("contact", subject::ProviderContact{}, {prompt::StoreTeamInvitation{id(60), 5, id(viewer)}}),
         "Respond to store #5 invitation",
         "Respond to store invitation",
         {"Decide later", "Decline", "Accept"},
         SendWhileOpen{nullptr, "Accept", chat_path, std::nullopt}},
        {"catalog",
         catalog_chat,
         "Confirm product categories",
         "Product category catalog",
         {"box KitchenAbout Kitchen", "box GardenAbout Garden", "Close"}},
        {"operations manager",
         chat("owner", subject::BuildStore{5}, {prompt::OperationsManagerSelection{id(52), {id(9), id(10)}}}),
         "Select operations manager",
         "Select an operations manager",
         {"Operations manager " + id_text(9), "Operations manager " + id_text(10)}},
        {"service agreement",
         chat("prospective_supervisor", subject::BuildStore{5},
              {prompt::SelectedOperationsManager{id(viewer)}}),
         "Submit service agreement",
         "Team share of net order revenue (%)",
         {"input[number]", "input[number]", "textarea", "Cancel", "Submit"}},
        {"add contact",
         shell,
         "Add contact",
         "Enter the other person's UUID. An existing contact conversation will be reused.",
         {"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", "Cancel", "Add"},
         SendWhileOpen{contact, "Add", "/api/v3/conversations/1/messages", std::nullopt}},
    };
}

class DialogKeysTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogKeysTest, HoldsTheKeyboardWhileOpenAndGivesTheFocusBack) {
    auto const& c = GetParam();
    auto scene = c.page();
    auto& fixture = scene->workspace();
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    auto shown = [&] { return fixture.host.find_by_text(c.shown) != nullptr; };
    auto focused = [&] { return name_of(fixture.host.focused()); };

    ui::DomId const opener = fixture.button(c.opener).id();
    fixture.click(c.opener);
    ASSERT_TRUE(shown()) << fixture.html();
    std::vector<std::string> forth{focused()};
    for (std::size_t k = 0; k < c.tab_order.size(); ++k) {
        fixture.host.press("Tab");
        forth.push_back(focused());
    }
    auto round = c.tab_order;
    round.push_back(c.tab_order.front());
    EXPECT_EQ(forth, round) << "Tab goes round the dialog, from the control it focused at the opening";
    fixture.host.press("Shift+Tab");
    EXPECT_EQ(focused(), c.tab_order.back()) << "Shift+Tab goes back round";

    fixture.host.press("Escape");
    EXPECT_FALSE(shown()) << "Escape closes it";
    ASSERT_NE(fixture.host.focused(), nullptr);
    EXPECT_EQ(fixture.host.focused()->id(), opener) << "the focus is back on " << c.opener;

    if (!c.send) return;
    auto const& send = *c.send;
    fixture.click(c.opener);
    if (send.fill_in) send.fill_in(fixture);
    auto const gate = fixture.hold_next_reply(send.path);
    fixture.click(send.send);
    ASSERT_TRUE(fixture.wait([&] { return gate->arrivals() == 1; }));
    fixture.host.press("Escape");
    EXPECT_TRUE(shown()) << "Escape while it sends";
    fixture.host.click(dialog_backdrop(fixture));
    EXPECT_TRUE(shown()) << "the backdrop while it sends";
    if (send.close_button) {
        for (auto const* button : fixture.host.find_all("[aria-modal=true] button"))
            if (name_of(button) == *send.close_button) fixture.host.click(*button);
        EXPECT_TRUE(shown()) << "the close button while it sends";
    }
    gate->open();
    // The send's own success closes it: nothing cut it off.
    ASSERT_TRUE(fixture.wait([&] { return !shown(); })) << fixture.html();
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogKeysTest, ::testing::ValuesIn(dialog_cases()),
                         [](auto const& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 if (ch != ' ') name += ch;
                             return name;
                         });

} // namespace
