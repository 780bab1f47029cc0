// The products page and the product form, with the action coroutine behind
// them, against the loopback service.

#include "SupplierHost.h"
#include "supplier_workspace/ProductsPage.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;

namespace {

// The blender sits in category 2, which SetUp() stores as inactive, and has a null description and
// negative stock. The kettle names category 77, which is not stored at all, and is itself
// inactive. Together they cover the odd cases of the table and the form.
constexpr char const* blender_json = R"({"category_id":2,"name":"Blender","sku":"BL-1","description":null,)"
                                     R"("unit_price_minor":1250,"stock_quantity":-3,"active":true})";
constexpr char const* kettle_json = R"({"category_id":77,"name":"Kettle","sku":"KT-9","description":"Steel",)"
                                    R"("unit_price_minor":199,"stock_quantity":12,"active":false})";

class ProductCatalogTest : public SupplierFixture {
  protected:
    // The base class goes first because it prepares the store these categories are added to.
    // Categories 1 and 2 are inactive, 3 and 4 active, so a new product may offer only Home and
    // Toys.
    void SetUp() override {
        SupplierFixture::SetUp();
        fixture.store.add_category(1, category_json(1, "Kitchen", false));
        fixture.store.add_category(2, category_json(2, "Garden", false));
        fixture.store.add_category(3, category_json(3, "Home", true));
        fixture.store.add_category(4, category_json(4, "Toys", true));
    }
    // Both products carry the same timestamp, so only the id can decide their order: row 0 is the
    // kettle (9) and row 1 the blender (5). The tests pass these indexes to row() and edit().
    void add_products() {
        fixture.store.add_product(5, blender_json, "2024-05-01T10:00:00Z");
        fixture.store.add_product(9, kettle_json, "2024-05-01T10:00:00Z");
    }
    void render_page() {
        render([](auto const&) { return ui::component<supplier_workspace::ProductsPage>(); });
        ASSERT_TRUE(loaded());
    }
    // Gives the text of each cell in a body row, left to right. The index must be that of a row on
    // the page, since it is not checked.
    std::vector<std::string> row(std::size_t index) {
        std::vector<std::string> cells;
        for (auto const* cell : fixture.host.find_all("tbody tr")[index]->children())
            cells.push_back(cell->text_content());
        return cells;
    }
    // The Edit button is the first child of the row's last cell, so a new column after it or
    // another button before it would break this helper.
    void edit(std::size_t index) {
        fixture.host.click(*fixture.host.find_all("tbody tr")[index]->children().back()->children().front());
    }
    // The category select exists only while a form is open, so a test has to open one before
    // calling this or options().
    ui::DomNode const& select() { return *fixture.host.find("select"); }
    std::vector<std::string> options() {
        std::vector<std::string> texts;
        for (auto const* option : select().children())
            texts.push_back(option->text_content());
        return texts;
    }
    // The fields are found by their placeholders: "0.00" is the price and "0" the inventory.
    // Description, category and the active box keep whatever the form started with.
    void fill(std::string name, std::string sku, std::string price, std::string inventory) {
        type("For example: Portable blender", std::move(name));
        type("For example: BLEND-01-GREEN", std::move(sku));
        type("0.00", std::move(price));
        type("0", std::move(inventory));
    }
    // Submits the form itself instead of clicking its button, so the button's label and state play
    // no part.
    void save() { fixture.host.submit(*fixture.host.find("form")); }
    // The prompt is on the page only when no form is open, so waiting for it is waiting for the
    // form to close.
    bool form_closed() {
        return fixture.wait_for_text("Select a product to edit, or add a new supplier product.");
    }
};

TEST_F(ProductCatalogTest, ListsTheCatalogHighestIdFirst) {
    add_products();
    render_page();
    ASSERT_EQ(fixture.host.find_all("tbody tr").size(), 2u);
    // Prices are stored in minor units, so 199 reads $1.99 and 1250 reads $12.50. Category 77 has
    // no stored name and falls back to "Unknown category".
    EXPECT_EQ(row(0), (std::vector<std::string>{"Kettle", "Unknown category", "KT-9", "$1.99", "12",
                                                "Inactive", "Edit"}));
    EXPECT_EQ(row(1),
              (std::vector<std::string>{"Blender", "Garden", "BL-1", "$12.50", "-3", "Active", "Edit"}));
    // Child 5 of the row is the status cell, and the coloured element is the first child inside
    // it.
    EXPECT_TRUE(
        fixture.host.find_all("tbody tr")[1]->children()[5]->children()[0]->has_class("text-emerald-700"));
    EXPECT_NE(fixture.host.find_by_text("Select a product to edit, or add a new supplier product."), nullptr);
    // The side panel takes room only while a form is open: the prompt
    // stands below the table, which has the page's whole width.
    EXPECT_EQ(fixture.host.find("section aside"), nullptr);
    fixture.click("Add product");
    EXPECT_NE(fixture.host.find("section aside form"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("Select a product to edit, or add a new supplier product."), nullptr);
    fixture.click("Cancel");
    EXPECT_EQ(fixture.host.find("section aside"), nullptr);
    // Showing the page ran one synchronisation pass.
    ASSERT_TRUE(fixture.wait([&] {
        for (auto const& request : fixture.service->requests())
            if (request.target.starts_with("/api/v3/message-sync")) return true;
        return false;
    }));

    // Loading takes precedence over what the list holds.
    shared->loading.set(true);
    fixture.host.settle();
    EXPECT_NE(fixture.host.find_by_text("Loading products…"), nullptr);
    EXPECT_EQ(fixture.host.find("table"), nullptr);
}

TEST_F(ProductCatalogTest, AnEmptyCatalogSaysSo) {
    render_page();
    EXPECT_NE(fixture.host.find_by_text("No products yet"), nullptr);
    EXPECT_EQ(fixture.host.find("table"), nullptr);
}

// The typed values show which fields are cleaned up on the way: the name keeps its outer spaces, "
// 12.5 " becomes 1250 and "+7" becomes 7. The click on the checkbox turns active off, since a new
// product starts with it on.
TEST_F(ProductCatalogTest, ANewProductIsPostedAsTypedAndClosesTheFormOnceAccepted) {
    render_page();
    fixture.click("Add product");
    EXPECT_EQ(fixture.host.find("h2")->text_content(), "Add product");
    EXPECT_EQ(select().value(), "3"); // the lowest active category
    EXPECT_EQ(options(), (std::vector<std::string>{"Select a category", "Home", "Toys"}));
    EXPECT_TRUE(select().children()[0]->attribute("disabled").has_value());
    fill("  Blender ", "BL-1", " 12.5 ", "+7");
    fixture.host.change(select(), "4");
    fixture.host.click(*fixture.host.find("input[type=checkbox]"));
    save();
    ASSERT_TRUE(form_closed());
    ASSERT_EQ(fixture.service->posts().size(), 1u);
    EXPECT_EQ(fixture.service->posts()[0].conversation_id, products_conversation);
    EXPECT_EQ(
        posted_content(bodies()[0]),
        R"({"type":"create_supplier_product","data":{"definition":{"category_id":4,"name":"  Blender ",)"
        R"("sku":"BL-1","description":"","unit_price_minor":1250,"stock_quantity":7,"active":false}}})");
    // In the text form of a UUID index 14 is the version digit, as 8 + 1 + 4 + 1 characters come
    // before it.
    EXPECT_EQ(posted_id(bodies()[0])[14], '7');
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ProductCatalogTest, ChecksPriceInventoryAndCategoryInThatOrder) {
    struct Case {
        char const* price;
        char const* inventory;
        char const* category;
        char const* toast;
    };
    // Several cases are wrong in more than one field, and the toast tells which check came first.
    // "twelve", "seven" and category 0 together give the price message; "7.0" with category 0
    // gives the inventory message. " 7" fails because inventory, unlike price, is not trimmed.
    Case const cases[] = {
        {"twelve", "seven", "0", "Enter a valid supplier price with no more than two decimal places."},
        {"12.345", "7", "3", "Enter a valid supplier price with no more than two decimal places."},
        {"12", " 7", "3", "Enter a valid inventory quantity."},
        {"12", "7.0", "0", "Enter a valid inventory quantity."},
        {"12", "7", "0", "Select a product category first."},
    };
    render_page();
    fixture.click("Add product");
    std::size_t shown = 0;
    // All cases use one open form, because a failed check leaves it open. Toasts pile up, so each
    // round waits for one more and reads the last.
    for (auto const& c : cases) {
        fill("Mug", "MUG", c.price, c.inventory);
        fixture.host.change(select(), c.category);
        save();
        ASSERT_TRUE(fixture.wait_for_toasts(++shown));
        EXPECT_EQ(toasts().back(), c.toast) << c.price << " / " << c.inventory << " / " << c.category;
    }
    EXPECT_TRUE(fixture.stays_false([&] { return !fixture.service->posts().empty(); }));
}

TEST_F(ProductCatalogTest, EditingKeepsAnInactiveOrUnknownCategoryAndSendsTheFieldsUnchanged) {
    add_products();
    render_page();
    edit(1); // the blender, in the inactive category 2
    EXPECT_EQ(fixture.host.find("h2")->text_content(), "Edit product");
    // Garden is offered, and marked, only because this product already uses it. Kitchen is
    // inactive too and stays out.
    EXPECT_EQ(options(),
              (std::vector<std::string>{"Select a category", "Garden (inactive)", "Home", "Toys"}));
    EXPECT_EQ(select().value(), "2");
    EXPECT_EQ(field("textbox", "0.00").value(), "12.50");
    EXPECT_EQ(field("textbox", "0").value(), "-3");
    // Nothing was edited, so the save shows what the form alone does to a product: the null
    // description goes out as an empty string and the rest is as stored.
    save();
    ASSERT_TRUE(form_closed());
    EXPECT_EQ(
        posted_content(bodies()[0]),
        R"({"type":"update_supplier_product","data":{"product_id":5,"definition":{"category_id":2,)"
        R"("name":"Blender","sku":"BL-1","description":"","unit_price_minor":1250,"stock_quantity":-3,"active":true}}})");

    edit(0); // the kettle, whose category is not cached
    EXPECT_EQ(options(), (std::vector<std::string>{"Select a category", "Home", "Toys"}));
    // The select has no option for category 77, yet the save must send 77 and not swap in an
    // active category.
    save();
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 2; }));
    EXPECT_NE(
        bodies()[1].find(
            R"("product_id":9,"definition":{"category_id":77,"name":"Kettle","sku":"KT-9","description":"Steel","unit_price_minor":199,"stock_quantity":12,"active":false})"),
        std::string::npos);
}

TEST_F(ProductCatalogTest, ARefusedSaveKeepsTheFormAndOnlyTheSameEntriesRetryUnderItsId) {
    auto refusal = Fault::error_response(422, "duplicate_sku", "This SKU is already in use.");
    // The first two posts are refused and the third goes through, which leaves room for one plain
    // retry and one edited attempt.
    refusal.times = 2;
    fixture.service->set_fault(products_posts_path, std::move(refusal));
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render_page();
    fixture.click("Add product");
    fill("Mug", "MUG", "3", "1");
    save();
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "This SKU is already in use.");
    // The button reads "Saving…" while a post is under way, so the return of this label means that
    // the next save can start.
    ASSERT_TRUE(fixture.wait_for_text("Save product"));
    EXPECT_EQ(field("textbox", "For example: BLEND-01-GREEN").value(), "MUG");
    save();
    ASSERT_TRUE(fixture.wait_for_toasts(2));
    ASSERT_TRUE(fixture.wait_for_text("Save product"));
    // Edited entries are another product: a refused post may have reached
    // the service, and the edited one must not be dropped as its repeat.
    type("For example: BLEND-01-GREEN", "MUG-2");
    save();
    ASSERT_TRUE(form_closed());
    // attempts() counts the refused posts as well: two for MUG and one for MUG-2.
    ASSERT_EQ(attempts().size(), 3u);
    EXPECT_EQ(posted_id(attempts()[0]), posted_id(attempts()[1]));
    EXPECT_NE(posted_id(attempts()[2]), posted_id(attempts()[0]));
    EXPECT_NE(attempts()[2].find(R"("sku":"MUG-2")"), std::string::npos);

    // The next form is a new command.
    fixture.click("Add product");
    fill("Cup", "CUP", "3", "1");
    save();
    ASSERT_TRUE(form_closed());
    ASSERT_EQ(attempts().size(), 4u);
    EXPECT_NE(posted_id(attempts()[3]), posted_id(attempts()[0]));
    EXPECT_NE(posted_id(attempts()[3]), posted_id(attempts()[2]));
}

TEST_F(ProductCatalogTest, WithoutTheProductWorkspaceNothingIsPosted) {
    // The product conversation is removed before the page loads, so a save has nowhere to post to.
    // It must end in a toast, with the form open and its text kept.
    ok(fixture.store.connection().execute("DELETE FROM conversation_projection"));
    render_page();
    fixture.click("Add product");
    fill("Mug", "MUG", "3", "1");
    save();
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "The product workspace has not synchronized. Try again shortly.");
    EXPECT_TRUE(fixture.service->posts().empty());
    ASSERT_TRUE(fixture.wait_for_text("Save product"));
    EXPECT_EQ(field("textbox", "For example: Portable blender").value(), "Mug");
}

// Tells whether the node or one of its ancestors is the side panel. A null node, meaning that
// nothing has the focus, gives false.
bool inside_aside(ui::DomNode const* node) {
    for (; node; node = node->parent())
        if (node->tag() == "aside") return true;
    return false;
}

TEST_F(ProductCatalogTest, TheOpenFormHoldsTheKeyboardMarksItsRowAndEscapeCancelsIt) {
    add_products();
    render_page();
    EXPECT_EQ(fixture.host.find("tr[aria-current]"), nullptr);
    edit(1);
    // This pointer is compared with the focused node after Escape, so the row's button has to
    // remain the same node while the form opens and closes.
    auto const* opener = fixture.host.find_all("tbody tr")[1]->children().back()->children().front();
    ASSERT_NE(fixture.host.focused(), nullptr);
    EXPECT_EQ(fixture.host.focused()->value(), "Blender") << "the focus is in the form's first field";
    auto const marked = fixture.host.find_all("tr[aria-current=true]");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0]->children()[0]->text_content(), "Blender");

    // Name, category, SKU, description, price, inventory, active, Cancel, Save.
    for (int key = 0; key < 12; ++key) {
        // Every third key steps back, so the focus is tested in both directions.
        fixture.host.press(key % 3 == 2 ? "Shift+Tab" : "Tab");
        EXPECT_TRUE(inside_aside(fixture.host.focused())) << "key " << key;
    }
    type("For example: Portable blender", "Blender, typed over");
    fixture.host.press("Escape");
    EXPECT_TRUE(form_closed());
    EXPECT_EQ(fixture.host.find("tr[aria-current]"), nullptr);
    EXPECT_EQ(fixture.host.focused(), opener) << "the focus is back on the row's Edit";
    // Opening the same row again shows the stored name, which proves that Escape threw the typed
    // text away.
    edit(1);
    EXPECT_EQ(field("textbox", "For example: Portable blender").value(), "Blender");
    EXPECT_TRUE(bodies().empty());
}

TEST_F(ProductCatalogTest, TheFormFollowsItsKeyAndTheSaveInFlight) {
    add_products();
    // The hold is placed before the save and keeps back the reply until open() is called, so the
    // test can act while the save is in flight.
    auto const post = fixture.hold_next_reply(products_posts_path);
    render_page();
    fixture.click("Add product");
    type("For example: Portable blender", "Half typed");
    fixture.click("Add product"); // the same form stays, with its input
    EXPECT_EQ(field("textbox", "For example: Portable blender").value(), "Half typed");
    // The form's input belongs to what is being edited. Moving from the new product to the kettle
    // starts from stored values, while asking for the kettle again at line's end keeps "Kettle 2".
    edit(0); // another form, afresh
    EXPECT_EQ(field("textbox", "For example: Portable blender").value(), "Kettle");
    type("For example: Portable blender", "Kettle 2");
    edit(0);
    EXPECT_EQ(field("textbox", "For example: Portable blender").value(), "Kettle 2");

    save();
    // Once the post has arrived, the save is surely under way and the button can be checked
    // without a race.
    ASSERT_TRUE(fixture.wait([&] { return post->arrivals() == 1; }));
    EXPECT_TRUE(fixture.button("Saving…").attribute("disabled").has_value());
    fixture.click("Cancel"); // closes at once, whatever the save does
    EXPECT_NE(fixture.host.find_by_text("Select a product to edit, or add a new supplier product."), nullptr);
    EXPECT_TRUE(shared->saving.peek());
    post->open();
    ASSERT_TRUE(fixture.wait([&] { return !shared->saving.peek(); }));
    // Cancel closed the form but neither withdrew the post nor caused a second one.
    EXPECT_EQ(bodies().size(), 1u);
}

} // namespace
