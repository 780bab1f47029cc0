// The product categories tab: the table from the local cache and the form
// that turns a save into a category command.

#include "AdminHost.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;

namespace {

std::string category(std::int64_t id, std::string_view name, bool active, int revision = 3) {
    return R"({"id":)" + std::to_string(id) + R"(,"definition":{"name":")" + std::string(name) +
           R"(","description":"Everyday goods"},"active":)" + (active ? "true" : "false") +
           R"(,"revision":)" + std::to_string(revision) + "}";
}

class ProductCategoriesTest : public AdminFixture {
  protected:
    void open_tab() {
        render();
        tab("Product categories");
        ASSERT_TRUE(fixture.wait(
            [&] { return fixture.host.find_by_text("Loading product categories…") == nullptr; }));
    }
    std::vector<std::string> row(std::size_t index) {
        std::vector<std::string> cells;
        for (auto const* cell : fixture.host.find_all("tbody tr")[index]->children())
            cells.push_back(cell->text_content());
        return cells;
    }
    void edit(std::size_t index) {
        fixture.host.click(*fixture.host.find_all("tbody tr")[index]->children()[4]->children()[0]);
    }
    ui::DomNode const& name_field() { return *fixture.host.find_all("form input")[0]; }
    ui::DomNode const& description_field() {
        return *fixture.host.find_by_role("textbox",
                                          "Describe the typical products covered by this category");
    }
};

TEST_F(ProductCategoriesTest, ShowsTheCacheAndAnEmptyState) {
    open_tab();
    ASSERT_TRUE(fixture.wait_for_text("No product categories yet"));
    EXPECT_NE(fixture.host.find_by_text("Select a category to edit, or add a new one."), nullptr);

    // A change of the cache reloads the table.
    fixture.store.add_category(1, category(1, "Kitchen", true, 4));
    fixture.store.add_category(2, category(2, "Garden", false, 5));
    fixture.publish({database::ProjectionTopic::ProductCategories});
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_all("tbody tr").size() == 2; }));
    EXPECT_EQ(row(0), (std::vector<std::string>{"Kitchen", "Everyday goods", "Active", "4", "Edit"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Garden", "Everyday goods", "Inactive", "5", "Edit"}));
    EXPECT_TRUE(fixture.host.find_by_text("Inactive")->has_class("text-stone-400"));
}

TEST_F(ProductCategoriesTest, AddingSendsACreateWithoutActiveAndClosesOnlyWhenAccepted) {
    open_tab();
    fixture.click("Add category");
    EXPECT_NE(fixture.host.find("h2"), nullptr);
    EXPECT_EQ(fixture.host.find("form h2")->text_content(), "Add category");
    EXPECT_EQ(fixture.host.find("form input[type=\"checkbox\"]"), nullptr);
    EXPECT_EQ(name_field().attribute("maxlength"), "80");
    EXPECT_EQ(description_field().attribute("maxlength"), "500");
    fixture.host.type(name_field(), "  Toys ");
    fixture.host.type(description_field(), "Games and puzzles");

    // Before the account conversation has synchronized: refused, form kept.
    fixture.click("Save category");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "The administrator account conversation has not synchronized. Try again shortly.");
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Save category"); }));
    EXPECT_EQ(name_field().value(), "  Toys ");

    add_account_conversation();
    auto const save = fixture.hold_next_reply(account_posts_path);
    fixture.click("Save category");
    ASSERT_TRUE(fixture.wait([&] { return save->arrivals() == 1; }));
    EXPECT_TRUE(disabled("Saving…"));
    save->open();
    ASSERT_TRUE(fixture.wait_for_text("Select a category to edit, or add a new one."));
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(
        content_of(bodies()[0]),
        R"({"type":"create_product_category","data":{"definition":{"name":"  Toys ","description":"Games and puzzles"}}})");
}

TEST_F(ProductCategoriesTest, EditingKeepsTheActiveFlagAndCancelDropsTheEdits) {
    add_account_conversation();
    fixture.store.add_category(1, category(1, "Kitchen", true));
    fixture.store.add_category(2, category(2, "Garden", false));
    open_tab();
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_all("tbody tr").size() == 2; }));

    // The side panel takes room only while a form is open.
    EXPECT_EQ(fixture.host.find("main aside"), nullptr);
    edit(0);
    EXPECT_EQ(fixture.host.find("form h2")->text_content(), "Edit category");
    EXPECT_NE(fixture.host.find("main aside form"), nullptr);
    fixture.host.type(name_field(), "Cookware");
    fixture.click("Cancel");
    EXPECT_NE(fixture.host.find_by_text("Select a category to edit, or add a new one."), nullptr);
    EXPECT_EQ(fixture.host.find("main aside"), nullptr);
    edit(0);
    EXPECT_EQ(name_field().value(), "Kitchen");

    // Another row mounts a fresh form with that row's values.
    edit(1);
    EXPECT_EQ(name_field().value(), "Garden");
    EXPECT_FALSE(fixture.host.find("form input[type=\"checkbox\"]")->checked());
    fixture.service->set_fault(account_posts_path,
                               Fault::error_response(409, "stale", "The category has changed.").once());
    fixture.click("Save category");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "The category has changed.");
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Save category"); }));
    EXPECT_EQ(name_field().value(), "Garden");

    fixture.click("Save category");
    ASSERT_TRUE(fixture.wait_for_text("Select a category to edit, or add a new one."));
    auto const sent = attempts(account_posts_path);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(content_of(sent[1]),
              R"({"type":"update_product_category","data":{"category_id":2,"definition":{"name":"Garden",)"
              R"("description":"Everyday goods"},"active":false}})");
    EXPECT_NE(sent[0].substr(0, 45), sent[1].substr(0, 45)); // every save has its own id
}

TEST_F(ProductCategoriesTest, TheOpenFormHoldsTheKeyboardMarksItsRowAndEscapeCancelsIt) {
    fixture.store.add_category(4, category(4, "Garden", true));
    fixture.store.add_category(7, category(7, "Toys", true));
    open_tab();
    ASSERT_TRUE(fixture.wait_for_text("Toys"));
    edit(1);
    auto const* opener = fixture.host.find_all("tbody tr")[1]->children()[4]->children()[0];
    EXPECT_EQ(fixture.host.focused(), &name_field());
    auto const marked = fixture.host.find_all("tr[aria-current=true]");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0]->children()[0]->text_content(), "Toys");
    auto in_form = [&] {
        for (auto const* node = fixture.host.focused(); node; node = node->parent())
            if (node->tag() == "aside") return true;
        return false;
    };
    // Name, description, active, Cancel, Save: round and back.
    for (int key = 0; key < 7; ++key) {
        fixture.host.press(key % 3 == 2 ? "Shift+Tab" : "Tab");
        EXPECT_TRUE(in_form()) << "key " << key;
    }
    fixture.host.type(name_field(), "Toys and games");
    fixture.host.press("Escape");
    ASSERT_TRUE(fixture.wait_for_text("Select a category to edit, or add a new one."));
    EXPECT_EQ(fixture.host.find("tr[aria-current]"), nullptr);
    EXPECT_EQ(fixture.host.focused(), opener);
}

} // namespace
