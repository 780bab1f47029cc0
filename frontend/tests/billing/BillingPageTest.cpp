// The billing page over the local tables, with its loader.

#include "Bills.h"
#include "billing/Billing.h"
#include "domain/Payloads.h"
#include "workspace/WorkspaceHost.h"

using namespace storvane;
using namespace storvane::billing;
using namespace storvane::testing;

namespace {

namespace category = domain::bill_category;

// Runs the real billing page and its loader over a local test store. Bills are written to the
// store as JSON, the loader reads them into a shared context, and the page draws from that
// context. Tests then read the drawn text, work the filters through the controls, and publish
// topics to make the loader read again. Rows are added before rendering, or else followed by a
// publish, because writing a row does not itself notify the page.
struct HarnessProps {
    domain::UserRole role = domain::UserRole::merchant;
    bool load = true; // false: no loader, as before its first attempt ends
    // Copies share one state: a test keeps its own copy and sets it to change what the mounted
    // page shows.
    ui::Signal<bool> synchronizing{false};
    friend bool operator==(HarnessProps const&, HarnessProps const&) = default;
};

// What a role shell does for its billing page.
ui::Node BillingHarness(HarnessProps const& props) {
    // The provider and the loader must get this same context, since the page sees only what the
    // loader puts there.
    auto const context = new_billing_context();
    ui::use_context_provider<BillingContext>([&] { return context; });
    if (props.load) use_billing_loader(context);
    // Reading the signal while drawing is what makes a later set() redraw the page.
    return ui::component<BillingPage>({props.role, props.synchronizing.get()});
}

class BillingPageTest : public ::testing::Test {
  protected:
    // Only writes the row. After the page is up, a bill appears once the Bills topic is published.
    void add(domain::BillProjection const& made) {
        fixture.store.add_bill(made.bill_id, domain::bill_projection_to_json(made));
    }
    // The load runs in the background, so this waits for the loading text to go. A failed first
    // load ends the wait as well.
    void render(domain::UserRole role = domain::UserRole::merchant) {
        fixture.host.render<BillingHarness>({role});
        ASSERT_TRUE(fixture.wait([&] { return !fixture.host.find_by_text("Loading billing records…"); }));
    }
    // Index 0 is the bill type and 1 the period. The element is looked up again on each call, so
    // it is current after a redraw.
    ui::DomNode const& select(std::size_t index) { return *fixture.host.find_all("select")[index]; }
    // Numbers come in page order, so comparing them checks the sorting as well as the filtering.
    std::vector<std::string> bill_numbers() {
        std::vector<std::string> numbers;
        for (auto const* cell : fixture.host.find_all("span.font-mono"))
            numbers.push_back(cell->text_content());
        return numbers;
    }
    std::vector<std::string> card_amounts() {
        std::vector<std::string> texts;
        for (auto const* amount : fixture.host.find_all("article p.text-2xl"))
            texts.push_back(amount->text_content());
        return texts;
    }

    WorkspaceHost fixture;
};

// Bills are listed newest first, so #8 at one day leads although #7 was stored before it. The task
// bill is positive, so it adds nothing to the task expense card.
TEST_F(BillingPageTest, ShowsTheMerchantsCardsAndEveryRecentBill) {
    fixture.store.add_current_user("merchant", 1000, 0, 50000);
    add(bill(7, category::Commission{12}, -250, days_ago(2), domain::bill_event::FundsFrozen{}, 250));
    add(bill(8, category::Deposit{id(5)}, std::nullopt, days_ago(1)));
    auto one = bill(9, category::Task{3}, 1500, days_ago(3));
    // Repeats the single entry, which gives the bill two changes with the same amount.
    one.history.push_back(one.history.back());
    add(one);
    render();
    EXPECT_EQ(card_amounts(),
              (std::vector<std::string>{"$510.00", "$10.00", "$0.00", "$2.50", "$0.00", "$0.00"}));
    EXPECT_NE(fixture.host.find_by_text("Includes $500.00 in available credit"), nullptr);
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#8", "#7", "#9"}));
    EXPECT_NE(fixture.host.find_by_text("Frozen $2.50"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Funds frozen"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Revenue share"), nullptr);
    auto const* created = fixture.host.find_by_text("Bill created");
    ASSERT_NE(created, nullptr);
    // The amount cell is the last child of the row. Its text joins its lines with nothing between
    // them, so "$0.00" and "0 changes" read as "$0.000 changes". A zero amount takes the green of
    // income, not the grey of a charge.
    auto const* amount = created->parent()->children().back();
    EXPECT_TRUE(amount->has_class("text-emerald-700"));
    EXPECT_EQ(amount->text_content(), "$0.000 changes");
    EXPECT_NE(fixture.host.find_by_text("2 changes"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("1 changes"), nullptr);
    // The amount cell of a charge: its amount first, then the frozen and count lines.
    auto const* charge = fixture.host.find_by_text("Frozen $2.50");
    ASSERT_NE(charge, nullptr);
    EXPECT_TRUE(charge->parent()->has_class("text-stone-800"));
    EXPECT_EQ(charge->parent()->text_content(), "$-2.50Frozen $2.501 changes");
    EXPECT_NE(fixture.host.find_by_text(workspace::format_utc(days_ago(1), "%Y-%m-%d")), nullptr);
    // The merchant's categories, after "All types".
    std::vector<std::string> options;
    for (auto const* option : select(0).children())
        options.push_back(option->text_content());
    // Sales, shipping and withdrawals are not offered to a merchant.
    EXPECT_EQ(options,
              (std::vector<std::string>{"All types", "Revenue share", "Task fee", "Fixed service fee",
                                        "Deposit", "Refund", "Other adjustment"}));
}

TEST_F(BillingPageTest, SaysLoadingWithZeroCardsUntilTheFirstAttemptEnds) {
    fixture.store.add_current_user("merchant", 1000, 0, 50000);
    add(bill(7, category::Commission{12}, -250, days_ago(2)));
    // With no loader the stored user and bill are never read. The six cards come from the role
    // prop alone, so they are drawn with zeros.
    fixture.host.render<BillingHarness>({domain::UserRole::merchant, false});
    EXPECT_NE(fixture.host.find_by_text("Loading billing records…"), nullptr);
    EXPECT_EQ(card_amounts(), (std::vector<std::string>(6, "$0.00")));
    EXPECT_TRUE(bill_numbers().empty());
}

TEST_F(BillingPageTest, NoBillsSayLoadingUntilTheFirstSynchronisationEnds) {
    ui::Signal<bool> synchronizing{false};
    fixture.host.render<BillingHarness>({domain::UserRole::merchant, true, synchronizing});
    // The first load must be over before the signal is set; otherwise the loading text seen below
    // could be the loader's own.
    ASSERT_TRUE(fixture.wait_for_text("No billing records yet"));
    synchronizing.set(true);
    fixture.host.settle();
    EXPECT_NE(fixture.host.find_by_text("Loading billing records…"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("No billing records yet"), nullptr);

    // Bills read from the local copy show at once, whatever the service says.
    add(bill(7, category::Commission{12}, -250, days_ago(2)));
    fixture.publish({database::ProjectionTopic::Bills});
    ASSERT_TRUE(fixture.wait([&] { return bill_numbers().size() == 1; }));
    synchronizing.set(false);
    fixture.host.settle();
    EXPECT_EQ(bill_numbers().size(), 1u);
}

// A filter stays in force while others change, so each step builds on the one before. Each
// days_ago reads the clock anew, which makes bill 2 at least as new as bill 1 and puts it first.
TEST_F(BillingPageTest, TheFiltersNarrowTheListAndAllTypesWidensItAgain) {
    add(bill(1, category::Commission{12}, -10, days_ago(1)));
    add(bill(2, category::Task{4}, -10, days_ago(1)));
    add(bill(3, category::Commission{120}, -10, days_ago(31)));
    render();
    // Named for screen readers: no label stands beside them.
    EXPECT_EQ(fixture.host.find_by_role("combobox", "Bill type"), &select(0));
    EXPECT_EQ(fixture.host.find_by_role("combobox", "Billing period"), &select(1));
    // The page starts at 30 days, so the 31-day-old bill is hidden before any filter is touched.
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#2", "#1"}));
    fixture.host.change(select(1), "all");
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#2", "#1", "#3"}));
    fixture.host.change(select(0), "commission");
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#1", "#3"}));
    fixture.host.type(*fixture.host.find_by_role("textbox", "Search bill number, source, or event"),
                      " order #120 ");
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#3"}));
    fixture.host.change(select(1), "90");
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#3"}));
    // Nothing passes now, and the text for unmatched filters differs from the one for a list
    // without bills.
    fixture.host.change(select(1), "30");
    EXPECT_NE(fixture.host.find_by_text("No billing records match"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Adjust the filters and try again."), nullptr);
    fixture.host.type(*fixture.host.find_by_role("textbox", "Search bill number, source, or event"), "");
    fixture.host.change(select(0), "");
    // The period is still 30 days, so clearing the search and the type does not bring #3 back.
    EXPECT_EQ(bill_numbers(), (std::vector<std::string>{"#2", "#1"}));
}

TEST_F(BillingPageTest, AnAdministratorSeesNoCardsAndNoCategories) {
    render(domain::UserRole::admin);
    EXPECT_TRUE(card_amounts().empty());
    // The one option left is "All types".
    EXPECT_EQ(select(0).children().size(), 1u);
    EXPECT_NE(fixture.host.find_by_text("No billing records yet"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Charges and income will appear here as business activity occurs."),
              nullptr);
}

TEST_F(BillingPageTest, AFailedFirstLoadShowsZeroCardsAndOneToast) {
    fixture.store.add_current_user("supplier", 900);
    add(bill(1, category::Sale{1}, 100, days_ago(1)));
    // This row lacks the other fields of a bill, and one unreadable row fails the whole load:
    // neither the valid bill 1 nor the balance of 900 is shown.
    fixture.store.add_bill(2, R"({"bill_id":2})");
    render(domain::UserRole::supplier);
    EXPECT_EQ(card_amounts(), (std::vector<std::string>{"$0.00", "$0.00", "$0.00", "$0.00"}));
    EXPECT_NE(fixture.host.find_by_text("No billing records yet"), nullptr);
    ASSERT_EQ(fixture.toasts->messages().size(), 1u);
    EXPECT_TRUE(fixture.toasts->messages()[0].starts_with("Unable to load billing records: "));
}

// The row is changed before the unrelated topic is published, so a wrong reload would show up as
// $42.00. A Bills event reads the user again too, which is why the new balance then appears.
TEST_F(BillingPageTest, TheLoaderFollowsTheUserAndTheBillsOnly) {
    fixture.store.add_current_user("provider", 100);
    render(domain::UserRole::provider);
    EXPECT_EQ(card_amounts()[0], "$1.00");
    ok(fixture.store.connection().execute("UPDATE current_user_projection SET balance_minor = 4200"));
    fixture.publish({database::ProjectionTopic::Notifications});
    EXPECT_TRUE(fixture.stays_false([&] { return card_amounts()[0] == "$42.00"; }));
    fixture.publish({database::ProjectionTopic::Bills});
    ASSERT_TRUE(fixture.wait([&] { return card_amounts()[0] == "$42.00"; }));

    // A later failure keeps what is shown.
    fixture.store.add_bill(2, "[]");
    ok(fixture.store.connection().execute("UPDATE current_user_projection SET balance_minor = 7"));
    fixture.publish({database::ProjectionTopic::CurrentUser});
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(card_amounts()[0], "$42.00");
    EXPECT_EQ(fixture.host.find_by_text("Loading billing records…"), nullptr);
}

} // namespace
