// The certification list, the claim, the review conversation and the
// decision dialog, in the administrator shell.

#include <functional>

#include "AdminHost.h"
#include "workspace/PostGate.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;
namespace content = domain::message_content;

namespace {

constexpr char const* list_path = "/api/v3/admin/provider-certifications";
// Conversation 420 belongs to application 42, following the times-ten rule of certification_item.
constexpr char const* review_posts_path = "/api/v3/conversations/420/messages";
constexpr char const* applicant_metadata =
    R"({"role":"certification_applicant","scope":["read","write"],"history_policy":"full_conversation"})";
constexpr char const* reviewer_metadata =
    R"({"role":"certification_reviewer","scope":["read","write"],"history_policy":"full_conversation"})";

// Takes valid RFC 3339 text only, as the parse result is dereferenced directly.
time::Timestamp at(char const* text) {
    return *time::parse_rfc3339(text);
}

class CertificationsTest : public AdminFixture {
  protected:
    // Changes what the next load returns. Rows already on screen stay until the page loads again.
    void serve(std::vector<std::string> items) {
        fixture.service->set_provider_certifications(json_array(items));
    }
    // One text per row in list order, so a single comparison checks both which rows the filter
    // lets through and what each one offers.
    std::vector<std::string> actions() { return texts("article > div.text-right"); }
    // Waits until "Claim review" can be clicked: no claim of it and no load
    // of the list runs.
    bool claimable() {
        // While a claim runs the button reads "Claiming…" and the lookup finds nothing, which
        // counts as not claimable yet. The result is false on a timeout, so callers assert it.
        return fixture.wait([&] {
            auto const* claim = fixture.host.find_by_role("button", "Claim review");
            return claim && !claim->attribute("disabled");
        });
    }
    // Compared as text, so the order of the fields matters as well as their values.
    std::string const claim_of_42 =
        R"({"type":"claim_provider_certification_review","data":{"certification_id":42}})";
    // Opens the review of application 42 (under review, held here).
    void open_review() {
        // Both values are needed: "reviewing" puts the row under the "Under review" filter, and
        // assigned makes its action "Continue review" instead of a note that someone else handles
        // it.
        serve({certification_item({.id = 42, .status = "reviewing", .assigned = true})});
        render_loaded();
        fixture.click("Under review");
        fixture.click("Continue review");
        ASSERT_TRUE(fixture.wait_for_text("Provider certification #42"));
    }
};

// The seven items cover the cases that choose a row's action. Pending offers a claim whether
// assigned or not; reviewing and approved depend on assigned; the rejected one here is simply
// completed.
TEST_F(CertificationsTest, ListsApplicationsByStatusAndCountsThePendingOnes) {
    serve({certification_item({.id = 1, .applicant = "émile Roux", .years = 1}),
           certification_item({.id = 2, .status = "reviewing", .assigned = true}),
           certification_item(
               {.id = 3,
                .assigned = true,
                .applicant = "",
                .qualification = R"({"type":"operations_manager","platform":"etsy","category_ids":[12,15]})",
                .years = 0}),
           certification_item({.id = 4, .status = "reviewing"}),
           certification_item({.id = 5, .status = "approved", .assigned = true}),
           certification_item({.id = 6, .status = "rejected"}),
           certification_item({.id = 7, .status = "approved"})});
    // The first load waits at the service while the test looks.
    auto const first_load = fixture.hold_next_reply(list_path);
    // The hold must exist before this call, because rendering starts the load. Otherwise the reply
    // could arrive before the loading text is checked.
    render();
    ASSERT_TRUE(fixture.wait([&] { return first_load->arrivals() == 1; }));
    EXPECT_NE(fixture.host.find_by_text("Loading certification applications…"), nullptr);
    first_load->open();
    wait_loaded();
    // Seven items are loaded but only 1 and 3 are pending, so the badge counts by status and not
    // by list length.
    EXPECT_EQ(fixture.host.find("nav span.rounded-full")->text_content(), "2");
    // The page starts on the Pending filter. Item 3 is assigned and still offers a claim, so
    // status is decided on first.
    EXPECT_EQ(actions(), (std::vector<std::string>{"Claim review", "Claim review"}));
    EXPECT_TRUE(fixture.button("Pending").has_class("bg-[#173f30]"));
    auto const rows = fixture.host.find_all("article");
    // Initial, name and address run together in the node's text. The name starts with a two-byte
    // letter in UTF-8, so the initial must be cut by character, not by byte.
    EXPECT_EQ(rows[0]->children()[0]->text_content(), "éémile Rouxdana@shop.example");
    // A qualification without a platform reads as general. The time stays at 23:30 on the same
    // day, as in the UTC value served.
    EXPECT_EQ(rows[0]->children()[1]->text_content(),
              "Listing specialistGeneral qualification · 1 years of experience2024-03-05 23:30");
    // An empty name has no first letter, so the avatar falls back to "U".
    EXPECT_EQ(rows[1]->children()[0]->children()[0]->text_content(), "U");
    EXPECT_EQ(rows[1]->children()[1]->children()[1]->text_content(),
              "Etsy × categories 12、15 · 0 years of experience");

    fixture.click("All");
    // Rows keep the service's order, so the texts line up with ids 1 to 7.
    EXPECT_EQ(actions(), (std::vector<std::string>{"Claim review", "Continue review", "Claim review",
                                                   "Handled by another administrator", "View record",
                                                   "Completed", "Completed"}));
    // Each row has one status chip, so index 1 is item 2 and index 5 below is item 6, the rejected
    // one.
    EXPECT_EQ(texts("article span.rounded-full")[1], "Under review");
    EXPECT_TRUE(fixture.host.find_all("article span.rounded-full")[5]->has_class("bg-red-100"));
    fixture.click("Rejected");
    EXPECT_EQ(actions(), std::vector<std::string>{"Completed"});

    // Another load shows the new list; no application leaves the empty state.
    serve({certification_item({.id = 2, .status = "reviewing", .assigned = true})});
    // The Rejected filter is still active. The only item now served is under review, so no row
    // matches, and with nothing pending the badge is removed instead of showing 0.
    fixture.click("Refresh");
    ASSERT_TRUE(fixture.wait_for_text("No matching applications"));
    EXPECT_EQ(fixture.host.find("nav span.rounded-full"), nullptr);
}

// Fails one reload after a good first load, then counts the requests that moving between entries
// causes.
TEST_F(CertificationsTest, AFailedLoadKeepsTheListAndRefreshesQueue) {
    serve({certification_item({.id = 1})});
    render_loaded();
    // Set after the first load has ended, so that the single fault hits the refresh and not the
    // initial request.
    fixture.service->set_fault(list_path,
                               Fault::error_response(403, "forbidden", "Administrators only.").once());
    fixture.click("Refresh");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "Administrators only.");
    // Refresh is enabled again only once the failed load is over, so the row check below sees the
    // final state.
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Refresh"); }));
    EXPECT_EQ(actions(), std::vector<std::string>{"Claim review"});
    // Each tab click on the list's own entry reloads; other entries do not.
    auto const before = requests_of(list_path);
    tab("Contact inquiries");
    tab("Product categories");
    tab("Provider certifications");
    // Three clicks were made and one more request is expected: the one from returning to the
    // list's entry.
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == before + 1; }));
}

// Three attempts on the same row: no account conversation yet, refused by the service, accepted.
// Each one ends in a reload, so the expected counts are loads + 1, + 2 and + 3.
TEST_F(CertificationsTest, AClaimOpensTheReviewOnlyOnceAcceptedAndAlwaysReloads) {
    serve({certification_item({.id = 42})});
    render_loaded();
    // The claim button is locked during a load, so waiting here also keeps the initial request out
    // of the count taken next.
    ASSERT_TRUE(claimable());
    auto const loads = requests_of(list_path);
    fixture.click("Claim review");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    // Claims are posted to the account conversation, and the local store does not hold it yet. The
    // page therefore reports this itself, and nothing reaches the service.
    EXPECT_EQ(toasts()[0], "The administrator account conversation has not synchronized. Try again shortly.");
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 1; }));
    ASSERT_TRUE(claimable());
    EXPECT_TRUE(fixture.service->posts().empty());

    add_account_conversation();
    fixture.service->set_fault(
        account_posts_path,
        Fault::error_response(409, "claimed", "Another administrator claimed it.").once());
    fixture.click("Claim review");
    ASSERT_TRUE(fixture.wait_for_toasts(2));
    EXPECT_EQ(toasts()[1], "Another administrator claimed it.");
    // Waiting for the reload first gives the refused claim time to finish; only then does the
    // absence of a review mean something.
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 2; }));
    EXPECT_EQ(fixture.host.find_by_text("Provider certification #42"), nullptr);
    // The reload has to end before the next click, or the button would still be locked.
    ASSERT_TRUE(claimable());

    // Holding the answer keeps the claim running long enough to see its "Claiming…" label.
    auto const claim = fixture.hold_next_reply(account_posts_path);
    fixture.click("Claim review");
    ASSERT_TRUE(fixture.wait([&] { return claim->arrivals() == 1; }));
    EXPECT_TRUE(disabled("Claiming…"));
    claim->open();
    ASSERT_TRUE(fixture.wait_for_text("Provider certification #42"));
    EXPECT_EQ(content_of(bodies().back()), claim_of_42);
    // The claim goes to conversation 1, the account's own, although the review it opens is
    // conversation 420.
    EXPECT_EQ(fixture.service->posts().back().conversation_id, account_conversation);
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 3; }));
    // Still pending in the reloaded record: nothing to write yet.
    EXPECT_NE(fixture.host.find_by_text("This application is complete. The conversation is read-only."),
              nullptr);
}

// Holds a claim and a reload at once to show that they are tracked apart: neither the reload nor a
// change of filter ends the claim.
TEST_F(CertificationsTest, AReloadDuringAClaimKeepsTheRowsAndTheClaimOpensTheReview) {
    serve({certification_item({.id = 42}),
           certification_item({.id = 43, .status = "reviewing", .assigned = true})});
    // Without this conversation the claim would stop locally and never reach the held reply.
    add_account_conversation();
    render_loaded();
    ASSERT_TRUE(claimable());
    auto const loads = requests_of(list_path);
    auto const claim = fixture.hold_next_reply(account_posts_path);
    fixture.click("Claim review");
    ASSERT_TRUE(fixture.wait([&] { return claim->arrivals() == 1; }));

    // Refresh while the service has the claim: the reload says so in words
    // until it ends.
    auto const reload = fixture.hold_next_reply(list_path);
    fixture.click("Refresh");
    ASSERT_TRUE(fixture.wait([&] { return reload->arrivals() == 1; }));
    EXPECT_NE(fixture.host.find_by_text("Loading certification applications…"), nullptr);
    // During this reload the rows give way to the loading text, so the claim's progress cannot
    // live in a row.
    EXPECT_EQ(fixture.host.find("article"), nullptr);
    // Filters can be changed while the reply is still held; the choice applies when the rows
    // return.
    fixture.click("Under review");
    reload->open();
    ASSERT_TRUE(fixture.wait([&] {
        // Application 43 is not the one being claimed, so its button works again as soon as the
        // reload ends.
        return fixture.host.find_by_role("button", "Continue review") && !disabled("Continue review");
    }));
    fixture.click("Pending");
    // The reload has rebuilt the rows and the service still reports 42 as pending, yet the running
    // claim is shown on it again.
    EXPECT_TRUE(disabled("Claiming…")) << "the claim still runs";

    // Another filter takes the row away; the claim does not go with it.
    fixture.click("Approved");
    // Nothing served is approved, so no row at all is left on screen when the claim is answered.
    EXPECT_EQ(fixture.host.find("article"), nullptr);
    claim->open();
    ASSERT_TRUE(fixture.wait_for_text("Provider certification #42"));
    // One request comes from Refresh and one from the end of the claim.
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 2; }));
    // The reload and the filter changes must not send the claim a second time.
    EXPECT_EQ(bodies().size(), 1u);
    EXPECT_EQ(content_of(bodies()[0]), claim_of_42);
    EXPECT_TRUE(toasts().empty());
}

// Whatever page the administrator opens while the service has the claim,
// its answer leaves that page on screen: it reloads the list and opens
// nothing.
TEST_F(CertificationsTest, AClaimAnsweredAfterAnotherPageWasOpenedLeavesThatPage) {
    // The function holds the clicks to make while the claim is out. still_shown is text of the
    // page they lead to, looked for both before and after the answer.
    struct Case {
        char const* name;
        std::function<void()> open_another_page;
        char const* still_shown;
    };
    // The second case ends on the same list it began from. Having left the list once is enough to
    // keep the review from opening, so comparing only the current page would not do.
    std::vector<Case> const cases = {
        {"another review",
         [&] {
             fixture.click("Under review");
             fixture.click("Continue review");
         },
         "Provider certification #43"},
        {"another entry and back to the list",
         [&] {
             tab("Contact inquiries");
             tab("Provider certifications");
             fixture.click("Pending");
         },
         "Review applications and claim the ones you will handle"},
    };
    // The served list never changes, so 42 remains pending and can be claimed again in the second
    // case.
    serve({certification_item({.id = 42}),
           certification_item({.id = 43, .status = "reviewing", .assigned = true})});
    add_account_conversation();
    render_loaded();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(claimable());
        auto const claim = fixture.hold_next_reply(account_posts_path);
        fixture.click("Claim review");
        ASSERT_TRUE(fixture.wait([&] { return claim->arrivals() == 1; }));
        c.open_another_page();
        // The page is there, and a reload it asked for has ended.
        ASSERT_TRUE(fixture.wait([&] {
            // A review has no Refresh button, so there the text alone decides. On the list the
            // button must also be enabled.
            auto const* refresh = fixture.host.find_by_role("button", "Refresh");
            return fixture.host.find_by_text(c.still_shown) && (!refresh || !refresh->attribute("disabled"));
        }));
        // Counted after the page's own reload has ended, so the one extra request below can only
        // come from the claim.
        auto const loads = requests_of(list_path);
        claim->open();
        // The claim decides on the review before it asks for the reload.
        ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 1; }));
        EXPECT_NE(fixture.host.find_by_text(c.still_shown), nullptr);
        EXPECT_EQ(fixture.host.find_by_text("Provider certification #42"), nullptr);
        EXPECT_TRUE(toasts().empty());
        // Back to the list for the next case.
        tab("Provider certifications");
        // The first case leaves the filter on "Under review", where 42 does not appear. The next
        // claim needs the Pending rows.
        fixture.click("Pending");
        ASSERT_TRUE(fixture.wait_for_text("Review applications and claim the ones you will handle"));
    }
    // One claim per case was accepted: two in total, none repeated.
    EXPECT_EQ(bodies().size(), cases.size());
}

// Fills the local store with a whole conversation before rendering, one message for each way a
// sender or a kind can be shown.
TEST_F(CertificationsTest, TheReviewShowsEachMessageByItsKindAndSender) {
    // The subject's certification id ties this conversation to application 42 in the served list.
    fixture.store.add_conversation(420, subject_json("provider_certification", "certification_id", 42));
    fixture.store.add_member(420, 2, profile_json("Dana Reyes"), applicant_metadata);
    // This member has no profile, so the label below falls back to "Member". Its messages are
    // expected to be drawn as the administrator's own.
    fixture.store.add_member(420, 5, std::nullopt, reviewer_metadata);
    domain::ProviderCertificationApplication application{domain::provider_qualification::CustomerService{}, 3,
                                                         "Line one\nLine two", std::nullopt};
    fixture.store.add_message(message(420, content::ProviderCertificationCreated{application}, 2, 1, 1,
                                      at("2024-06-03T14:05:59Z")));
    fixture.store.add_message(
        message(420, content::ProviderCertificationReviewStarted{}, std::nullopt, 2, 2));
    fixture.store.add_message(message(420, content::ConversationTextSent{"Please send references"}, 5, 3, 3));
    fixture.store.add_message(message(420, content::ConversationTextSent{"Sent them"}, 2, 4, 4));
    // Sender 9 was never added as a member, which is why its label starts with "System".
    fixture.store.add_message(message(420, content::ConversationTextSent{"From outside"}, 9, 5, 5));
    fixture.store.add_message(
        message(420, content::ProviderCertificationRejected{"Too little\nexperience"}, std::nullopt, 6, 6));
    fixture.store.add_message(message(420, content::StoreCreated{}, 2, 7, 7));
    open_review();
    ASSERT_TRUE(fixture.wait_for_text("Sent them"));
    EXPECT_NE(fixture.host.find_by_text("Dana Reyes · Under review"), nullptr);
    // The seconds are cut, not rounded: 14:05:59 is shown as 14:05.
    EXPECT_NE(fixture.host.find_by_text("Dana Reyes · Certification applicant · 06-03 14:05"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Customer service specialist"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("An administrator claimed the application and started the review"),
              nullptr);
    auto const own = fixture.host.find_by_text("Please send references");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->has_class("bg-[#173f30]"));
    EXPECT_TRUE(
        own->parent()->children()[0]->text_content().starts_with("Member · Certification reviewer · "));
    EXPECT_TRUE(fixture.host.find_by_text("Sent them")->has_class("bg-white"));
    EXPECT_TRUE(fixture.host.find_by_text("From outside")
                    ->parent()
                    ->children()[0]
                    ->text_content()
                    .starts_with("System · "));
    // The search text has a space where the message has a line break, so the lookup treats them
    // alike. The next comparison checks that the break itself is kept.
    auto const reason = fixture.host.find_by_text("Too little experience");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text_content(), "Too little\nexperience");
    // The rejection has no sender, yet it is placed on the right-hand side.
    EXPECT_TRUE(reason->parent()->parent()->parent()->has_class("justify-end"));
    // Seven messages are stored and six are drawn.
    EXPECT_EQ(fixture.host.find_all("div.max-w-3xl > *").size(), 6u); // the store event draws nothing
    EXPECT_NE(fixture.host.find_by_role("button", "Reject"), nullptr);

    // The back button closes the review and reloads the list.
    auto const loads = requests_of(list_path);
    fixture.host.click(*fixture.host.find("button[title=\"Back to applications\"]"));
    // Checked without waiting: the list view returns with the click, and its reload follows.
    EXPECT_NE(fixture.host.find_by_text("Review applications and claim the ones you will handle"), nullptr);
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 1; }));
}

// The entry is already the active one, so clicking it has to close the review itself instead of
// being ignored as no change.
TEST_F(CertificationsTest, TheActiveEntryLeavesAnOpenReviewForTheList) {
    open_review();
    auto const loads = requests_of(list_path);
    tab("Provider certifications");
    EXPECT_EQ(fixture.host.find_by_text("Provider certification #42"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Review applications and claim the ones you will handle"), nullptr);
    ASSERT_TRUE(fixture.wait([&] { return requests_of(list_path) == loads + 1; }));
    // The list keeps the filter the review was opened from.
    ASSERT_TRUE(fixture.wait_for_text("Continue review"));
}

TEST_F(CertificationsTest, AReviewOfAnotherAdministratorIsReadOnly) {
    // Only the first row offers "View record", being approved and assigned to this administrator.
    // The completed status is what makes its conversation read-only.
    serve({certification_item({.id = 42, .status = "approved", .assigned = true}),
           certification_item({.id = 43, .status = "reviewing"})});
    render_loaded();
    fixture.click("All");
    fixture.click("View record");
    ASSERT_TRUE(fixture.wait_for_text("Provider certification #42"));
    EXPECT_NE(fixture.host.find_by_text("This application is complete. The conversation is read-only."),
              nullptr);
    EXPECT_EQ(fixture.host.find_by_role("button", "Reject"), nullptr);
    EXPECT_EQ(fixture.host.find("textarea"), nullptr);
    // The missing controls must not be put down to a history that never finishes loading.
    ASSERT_TRUE(
        fixture.wait([&] { return fixture.host.find_by_text("Loading review history…") == nullptr; }));
}

// Sends a blank text, a refused one and the same text again, then checks what reached the service.
TEST_F(CertificationsTest, TheComposerTrimsAndKeepsAFailedText) {
    open_review();
    auto const& composer = *fixture.host.find_by_role("textbox", "Message the applicant…");
    EXPECT_EQ(composer.attribute("maxlength"), "4000");
    fixture.host.type(composer, "   ");
    EXPECT_TRUE(disabled("Send"));
    // Submitting the form bypasses the disabled button. Blank text must still not be sent; the
    // count of two attempts below would otherwise be three.
    fixture.host.submit(*fixture.host.find("form"));
    fixture.service->set_fault(review_posts_path,
                               Fault::error_response(403, "closed", "The review is closed.").once());
    // Looked up again, so the test does not rely on the earlier node surviving a redraw.
    fixture.host.type(*fixture.host.find_by_role("textbox", "Message the applicant…"), " Any references? ");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "The review is closed.");
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Send"); }));
    // The field keeps its outer spaces after the refusal. Trimming applies to what is sent, not to
    // what the administrator typed.
    EXPECT_EQ(fixture.host.find_by_role("textbox", "Message the applicant…")->value(), " Any references? ");
    fixture.click("Send");
    // An emptied field is the sign that the second send was accepted.
    ASSERT_TRUE(fixture.wait(
        [&] { return fixture.host.find_by_role("textbox", "Message the applicant…")->value().empty(); }));
    auto const sent = attempts(review_posts_path);
    // The refused attempt counts here too, so it can be compared with the accepted one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(content_of(sent[1]), R"({"type":"send_conversation_text","data":{"text":"Any references?"}})");
    EXPECT_NE(sent[0].substr(0, 45), sent[1].substr(0, 45)); // a new id for every submission
}

// A successful send normally clears the field; here the text has changed in the meantime, and
// clearing it would lose the new message.
TEST_F(CertificationsTest, TextTypedWhileAMessageIsOnItsWayStays) {
    open_review();
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    // The gate must be in place before Send is clicked, so that the post stays unanswered until it
    // is released.
    PostGate gate(*fixture.service, fixture.host);
    fixture.host.type(*fixture.host.find_by_role("textbox", "Message the applicant…"), "Any references?");
    fixture.click("Send");
    // The first text must have reached the service before the field changes, or the new text might
    // be the one sent.
    ASSERT_TRUE(fixture.wait([&] { return attempts(review_posts_path).size() == 1; }));
    fixture.host.type(*fixture.host.find_by_role("textbox", "Message the applicant…"), "And a portfolio?");
    gate.release();
    // Blank text keeps Send disabled, so this wait succeeds only if the send has ended and the new
    // text is still there.
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Send"); }));
    EXPECT_TRUE(toasts().empty()) << "the send succeeded";
    EXPECT_EQ(fixture.host.find_by_role("textbox", "Message the applicant…")->value(), "And a portfolio?");
}

// Follows one reason through blank input, cancelling, a refused decision and an accepted one.
TEST_F(CertificationsTest, TheDecisionDialogConfirmsKeepsItsReasonAndReloads) {
    open_review();
    fixture.click("Reject");
    EXPECT_NE(fixture.host.find_by_text("Reject certification"), nullptr);
    // A function and not a stored node, since the dialog closes and reopens. It gives null while
    // the dialog is closed.
    auto reason = [&] { return fixture.host.find_by_role("textbox", "Reason for rejection"); };
    EXPECT_EQ(reason()->attribute("maxlength"), "1000");
    EXPECT_TRUE(disabled("Confirm rejection"));
    fixture.host.type(*reason(), " \n ");
    // Spaces and line breaks alone do not count as a reason.
    EXPECT_TRUE(disabled("Confirm rejection"));
    fixture.host.type(*reason(), "Not enough\nexperience ");
    // Clicks inside the panel stay there; Cancel keeps the reason.
    fixture.host.click(*fixture.host.find_by_text("Reject certification"));
    fixture.host.click(*reason());
    ASSERT_NE(reason(), nullptr);
    fixture.click("Cancel");
    EXPECT_EQ(reason(), nullptr);
    fixture.click("Reject");
    // The reason belongs to the review and not to the dialog, so reopening finds it with its
    // trailing space.
    EXPECT_EQ(reason()->value(), "Not enough\nexperience ");

    fixture.service->set_fault(review_posts_path,
                               Fault::error_response(409, "stale", "The review has changed.").once());
    fixture.click("Confirm rejection");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "The review has changed.");
    // After a refusal the dialog stays open and unlocked, so the decision can be repeated without
    // typing the reason again.
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Confirm rejection"); }));
    EXPECT_EQ(reason()->value(), "Not enough\nexperience ");

    auto const decision = fixture.hold_next_reply(review_posts_path);
    // Has to be set before the confirmation, because the reload after the decision reads it.
    serve({certification_item({.id = 42, .status = "rejected", .assigned = true})});
    fixture.click("Confirm rejection");
    ASSERT_TRUE(fixture.wait([&] { return decision->arrivals() == 1; }));
    EXPECT_TRUE(disabled("Submitting…"));
    // Cancel is locked too, so the dialog cannot be closed while its decision is being sent.
    EXPECT_TRUE(disabled("Cancel"));
    decision->open();
    // The read-only note depends on the "rejected" status, so its appearance shows that the
    // reloaded record has arrived.
    ASSERT_TRUE(fixture.wait_for_text("This application is complete. The conversation is read-only."));
    EXPECT_EQ(reason(), nullptr);
    ASSERT_EQ(attempts(review_posts_path).size(), 2u);
    // Two attempts but one body: the refused decision is not among the accepted posts.
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(fixture.service->posts()[0].conversation_id, 420);
    // The reason is sent as typed, trailing space included, whereas the composer trims its text.
    // In the raw string \n is the JSON escape for the line break.
    EXPECT_EQ(
        content_of(bodies()[0]),
        R"({"type":"review_provider_certification","data":{"decision":{"type":"reject","reason":"Not enough\nexperience "}}})");
}

TEST_F(CertificationsTest, AnApprovalNeedsNoReasonAndTheBackdropCloses) {
    open_review();
    fixture.click("Approve certification");
    EXPECT_NE(fixture.host.find_by_text("This provider qualification will become active immediately."),
              nullptr);
    // Clicks the area around the panel, which closes the dialog without sending anything.
    fixture.host.click(*fixture.host.find("div.absolute"));
    EXPECT_EQ(fixture.host.find_by_text("Confirm approval"), nullptr);
    fixture.click("Approve certification");
    // The record leaves the list with the reload: the list view returns.
    serve({});
    fixture.click("Confirm approval");
    // The open review was for 42, which the reload no longer contains. With no record to show, the
    // page falls back to the list, now empty.
    ASSERT_TRUE(fixture.wait_for_text("No matching applications"));
    // An approval carries only its type. Being the first post, it also shows that closing by the
    // backdrop sent none.
    EXPECT_EQ(content_of(bodies()[0]),
              R"({"type":"review_provider_certification","data":{"decision":{"type":"approve"}}})");
}

} // namespace
