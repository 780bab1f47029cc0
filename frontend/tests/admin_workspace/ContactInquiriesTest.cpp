// The contact inquiries tab: the list the service sends, the details of the
// chosen inquiry, and reloads that keep what they cannot replace.

#include <cstdlib>
#include <ctime>

#include "AdminHost.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;

namespace {

constexpr char const* inquiries_path = "/api/v3/admin/contact-inquiries";

// Uses the inquiries reply of the same fake service. The certification list is left unserved, as
// these tests do not look at it.
class ContactInquiriesTest : public AdminFixture {
  protected:
    void serve(std::vector<std::string> items) { fixture.service->set_contact_inquiries(json_array(items)); }
    void open_tab() {
        render();
        tab("Contact inquiries");
        // Returns when the loading text is gone, which happens after a failed load as well as a
        // good one.
        ASSERT_TRUE(
            fixture.wait([&] { return fixture.host.find_by_text("Loading contact inquiries…") == nullptr; }));
    }
    std::vector<std::string> names() { return texts("button.grid p.font-semibold"); }
    // Only details that are present have a label, so this list tells which optional fields the
    // page drew.
    std::vector<std::string> labels() { return texts("dt"); }
};

TEST_F(ContactInquiriesTest, ListsInquiriesAndShowsTheChosenOnesDetailsInUtc) {
    // The times must not follow the computer's zone.
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // The first inquiry passes phone and message with their JSON quotes, and its \n is a JSON
    // escape that becomes a line break. The second leaves both null.
    serve({inquiry_item(5, "Ann Lee", "2024-03-05T21:07:00Z", R"("+1 555 0100")",
                        R"("First line\nSecond line")"),
           inquiry_item(3, "Bo Chen", "2024-01-09T08:00:00Z")});
    open_tab();
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann Lee", "Bo Chen"}));
    // Tokyo is nine hours ahead, so a page using local time would show 06:07 on March 6 instead.
    EXPECT_NE(fixture.host.find_by_text("2024-03-05 21:07"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Already selling online"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Select an inquiry to view its contact details."), nullptr);

    fixture.host.click(*fixture.host.find_by_text("Ann Lee"));
    EXPECT_NE(fixture.host.find_by_text("Submitted March 5, 2024 at 21:07"), nullptr);
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"Email", "Phone", "Preferred contact", "Business stage", "Message"}));
    EXPECT_EQ(fixture.host.find("a[href=\"tel:+1 555 0100\"]")->text_content(), "+1 555 0100");
    // The fixture makes the address from the first word of the name, hence this mailbox.
    EXPECT_EQ(fixture.host.find("a[href=\"mailto:Ann@shop.example\"]")->text_content(), "Ann@shop.example");
    EXPECT_NE(fixture.host.find_by_text("Phone call"), nullptr);
    EXPECT_EQ(fixture.host.find("dd p.whitespace-pre-line")->text_content(), "First line\nSecond line");
    EXPECT_TRUE(fixture.host.find_all("button.grid")[0]->has_class("bg-emerald-50"));

    fixture.host.click(*fixture.host.find_by_text("Bo Chen"));
    // With phone and message null their labels are left out, not shown with empty values.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Email", "Preferred contact", "Business stage"}));
    ::unsetenv("TZ");
    ::tzset();
}

// Goes through three events in turn: a reload in a new order, a refused reload and a change of
// tab.
TEST_F(ContactInquiriesTest, AReloadKeepsTheSelectionAndAFailedOneKeepsTheList) {
    serve({inquiry_item(5, "Ann Lee", "2024-03-05T21:07:00Z"),
           inquiry_item(3, "Bo Chen", "2024-01-09T08:00:00Z")});
    open_tab();
    fixture.host.click(*fixture.host.find_by_text("Bo Chen"));

    // Another order from the service: shown as sent, the choice stays open.
    serve({inquiry_item(3, "Bo Chen", "2024-01-09T08:00:00Z"),
           inquiry_item(5, "Ann Lee", "2024-03-05T21:07:00Z")});
    fixture.click("Refresh");
    // The new order marks the end of the reload. Size is tested first, because names() may be
    // empty while it runs and index 0 would then be out of range.
    ASSERT_TRUE(fixture.wait([&] { return names().size() == 2 && names()[0] == "Bo Chen"; }));
    EXPECT_NE(fixture.host.find("h2"), nullptr);
    // The chosen inquiry moved from second place to first, so the selection follows the inquiry
    // and not its position.
    EXPECT_EQ(fixture.host.find("h2")->text_content(), "Bo Chen");

    // A refusal keeps the list.
    fixture.service->set_fault(inquiries_path,
                               Fault::error_response(403, "forbidden", "Administrators only.").once());
    fixture.click("Refresh");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "Administrators only.");
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Refresh"); }));
    // The order is that of the last successful load, not of the first.
    EXPECT_EQ(names(), (std::vector<std::string>{"Bo Chen", "Ann Lee"}));

    // Switching tabs neither reloads nor keeps the page's selection.
    auto const loads = requests_of(inquiries_path);
    tab("Provider certifications");
    tab("Contact inquiries");
    EXPECT_NE(fixture.host.find_by_text("Select an inquiry to view its contact details."), nullptr);
    // A single check could pass before a late request arrives, so the count is watched for a
    // while.
    EXPECT_TRUE(fixture.stays_false([&] { return requests_of(inquiries_path) != loads; }));
}

TEST_F(ContactInquiriesTest, AFailedFirstLoadShowsTheEmptyState) {
    // Set before the tab opens, so the very first load fails. The body is HTML and carries no
    // message to show, so the toast uses the page's own wording, unlike the refusal above.
    fixture.service->set_fault(inquiries_path, Fault{500u, std::string("<html>down</html>")}.once());
    open_tab();
    // The failed load leaves the page usable, with the same text as an empty list instead of
    // endless loading.
    ASSERT_TRUE(fixture.wait_for_text("No contact inquiries yet"));
    EXPECT_NE(fixture.host.find_by_text("New website submissions will appear here."), nullptr);
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "Unable to load contact inquiries.");
}

} // namespace
