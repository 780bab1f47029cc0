// The message bubbles of the conversation chat: what each displayed kind of
// message draws, who it is from, when, and on which side.

#include <limits>

#include <gtest/gtest.h>

#include "Staged.h"
#include "conversations/CertificationApplicationBubble.h"
#include "conversations/MessageBubble.h"
#include "database/ProjectionStore.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::conversations;

namespace {

namespace kind = domain::message_content;

// Draws one message at a time into an in-memory host and checks its text, its colour and its side.
// The fixture's draw() wraps the content in a message, adds the viewer, the members, the contacts
// and the catalog callback, and shows it in place of the bubble drawn before, so a table of cases
// can share one host. The sender label comes from the member list, while the side comes from
// comparing the author with the viewer. The last test does the same for the reviewer's separate
// application bubble.
constexpr int viewer = 3;
// These numbers become ids through id(), so a message's author matches a member when both use the
// same number.
constexpr int manager = 9;

// Scopes and history policy are the same for each member, so differences between sender labels
// come from role and profile alone.
domain::ConversationMembershipMetadata metadata(domain::ConversationMemberRole role) {
    return {role,
            {domain::ConversationScope::read, domain::ConversationScope::write},
            domain::HistoryPolicy::full_conversation};
}

// The third member has no profile and is labelled "Member". The supervisor role is shown as
// "Operations manager".
std::vector<database::ConversationMember> members() {
    return {{id(viewer), metadata(domain::ConversationMemberRole::owner), profile("Mia Lund")},
            {id(manager), metadata(domain::ConversationMemberRole::supervisor), profile("Dana Reyes")},
            {id(11), metadata(domain::ConversationMemberRole::team_member), std::nullopt}};
}

// The lines hold 2 + 3 = 5 items worth 4800, yet the total is set to 12345: the card must show the
// order's own total, not a sum of its lines. Placed at 23:30 UTC, the order would show the next
// day if the time were converted to a zone an hour or more to the east.
domain::MerchantOrderDefinition order() {
    domain::MerchantOrderDefinition definition;
    definition.external_order_id = "ETSY-88";
    definition.placed_at = *time::parse_rfc3339("2026-03-05T23:30:00Z");
    definition.ship_to = {"Ana Ortiz", "1 Main St", std::nullopt, "Austin", "TX", "78701", "US"};
    definition.lines = {{"MUG-1", "Mug", 2, 1200}, {"CUP-1", "Cup", 3, 800}};
    definition.total_minor = 12345;
    return definition;
}

// One year and no materials by default. The line break in the experience text must survive
// drawing.
domain::ProviderCertificationApplication manager_application(std::vector<std::int64_t> categories) {
    return {domain::provider_qualification::OperationsManager{domain::StorePlatform::e_bay,
                                                              std::move(categories)},
            1, "Ran two stores\nfor five years", std::nullopt};
}

class BubbleTest : public ::testing::Test {
  protected:
    // Draws the message as `author` wrote it, seen by `viewer`.
    void draw(domain::MessageContent content, std::optional<int> author = manager,
              std::optional<uuid::Uuid> current = id(viewer),
              std::vector<database::ConversationContact> contacts = {}) {
        bubble.show(
            {message(7, std::move(content), author), current, members(), std::move(contacts), open_catalog});
    }
    bool shows(std::string_view text) const { return host.find_by_text(text) != nullptr; }
    // The element whose class marks the card: the parent of the title.
    ui::DomNode const* card_of(std::string_view title) const {
        auto const* node = host.find_by_text(title);
        return node ? node->parent() : nullptr;
    }
    // The first div is the row around the whole bubble, and its class decides the side.
    bool on_the_right() const { return host.find("div")->has_class("justify-end"); }

    // Declared before the bubble, which is built on it and so must be destroyed first.
    ui::MemoryHost host;
    Staged<MessageBubble> bubble{host};
    int catalog_opened = 0;
    // Captures the fixture, so a test can count how often the bubble asked for the catalog.
    ui::Callback<void(ui::Event const&)> open_catalog{[this](ui::Event const&) { ++catalog_opened; }};
};

TEST_F(BubbleTest, EveryShownKindDrawsItsCard) {
    // The invitation case uses this copy to show the store's direction; the other cases use the
    // plain definition.
    domain::StoreDefinition focused = store_definition();
    focused.direction = "Handmade ceramics";
    struct Case {
        char const* name;
        domain::MessageContent content;
        std::vector<std::string> texts;
        char const* title; // whose parent is the card
        // Null means border-violet-200, which only the application case uses.
        char const* card_colour;
    };
    // The agreement shows how numbers are written: 1250 becomes 12.50% and 9900 becomes $99.00.
    // Counts are not put in the singular, hence "1 product categories" and "1 years". No contacts
    // are passed here, so the invited person is called "Contact".
    std::vector<Case> const cases = {
        {"store created",
         kind::StoreCreated{store_definition()},
         {"Juniper & Clay", "Etsy", "https://etsy.example/shop/1"},
         "Store created",
         "border-emerald-200"},
        {"categories confirmed",
         kind::StoreCategoriesConfirmed{{4}},
         {"1 product categories selected. Matching an operations manager."},
         "Product categories confirmed",
         "border-amber-200"},
        {"candidates",
         kind::OperationsManagerCandidatesPresented{{}},
         {"Found 0 approved managers who cover the store platform and categories."},
         "Operations manager recommendations",
         "border-amber-200"},
        {"manager selected",
         kind::OperationsManagerSelected{id(manager)},
         {"The manager joined this conversation and can discuss and submit a service agreement."},
         "Prospective manager selected",
         "border-amber-200"},
        {"agreement",
         kind::StoreServiceAgreementProposed{{1250, 9900, "Listings and support"}},
         {"Team revenue share 12.50% · Monthly service fee $99.00\nListings and support"},
         "Service agreement",
         "border-amber-200"},
        {"agreement accepted",
         kind::StoreServiceAgreementResponded{id(50), true},
         {"Store setup has moved to team configuration."},
         "Service agreement accepted",
         "border-amber-200"},
        {"agreement returned",
         kind::StoreServiceAgreementResponded{id(50), false},
         {"The operations manager can revise and resubmit it."},
         "Service agreement returned",
         "border-amber-200"},
        {"configuration started",
         kind::StoreConfigurationStarted{store_definition()},
         {"Juniper & Clay", "You can now invite and configure store team members."},
         "Store team configuration started",
         "border-cyan-200"},
        {"activated",
         kind::StoreActivated{},
         {"Orders, products, conversations, and tasks are now available."},
         "Store activated",
         "border-amber-200"},
        {"order",
         kind::OrderUploaded{42, order()},
         {"Platform order ETSY-88", "#42", "5 items · $123.45", "Ship to Ana Ortiz · Austin, TX",
          "Placed Mar 05, 2026 at 23:30 UTC"},
         "Order uploaded",
         "border-blue-200"},
        {"application",
         kind::ProviderCertificationCreated{manager_application({12})},
         {"eBay × 1 product categories", "Pending", "1 years of relevant experience",
          "Ran two stores\nfor five years"},
         "Operations manager",
         nullptr},
        {"review started",
         kind::ProviderCertificationReviewStarted{},
         {"An administrator claimed the application. Continue communicating here while you wait for the "
          "decision."},
         "Certification review started",
         "border-blue-200"},
        {"approved",
         kind::ProviderCertificationApproved{},
         {"This provider qualification is now active."},
         "Certification approved",
         "border-emerald-200"},
        {"rejected",
         kind::ProviderCertificationRejected{"Too little\nexperience"},
         {"Too little\nexperience"},
         "Certification rejected",
         "border-red-200"},
        {"invitation",
         kind::StoreTeamInvitation{5, focused},
         {"Juniper & Clay", "Etsy", "Handmade ceramics", "Use the invitation action below to respond."},
         "Store team invitation",
         "border-blue-200"},
        {"invitation issued",
         kind::StoreTeamInvitationIssued{id(60), id(21)},
         {"Waiting for Contact to accept or decline."},
         "Team invitation sent",
         "border-amber-200"},
        {"invitation accepted",
         kind::StoreTeamInvitationResponded{id(60), true},
         {"The service provider joined the store team and can begin collaborating."},
         "Team invitation accepted",
         "border-emerald-200"},
        {"invitation declined",
         kind::StoreTeamInvitationResponded{id(60), false},
         {"This invitation is complete and the service provider will not join the team."},
         "Team invitation declined",
         "border-stone-300"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        draw(c.content);
        // The author and the time are the same for each case, so the header must be too, whatever
        // the kind.
        EXPECT_TRUE(shows("Dana Reyes · Operations manager · 10:00")) << host.html();
        for (auto const& text : c.texts)
            EXPECT_TRUE(shows(text)) << text << " in " << host.html();
        auto const* card = card_of(c.title);
        ASSERT_NE(card, nullptr) << host.html();
        // The title may sit in a wrapper inside the card, so this climbs until it meets the card's
        // rounded corners. Running out of parents leaves null, which the next check reports.
        while (card && !card->has_class("rounded-2xl"))
            card = card->parent();
        ASSERT_NE(card, nullptr) << host.html();
        EXPECT_TRUE(card->has_class(c.card_colour ? c.card_colour : "border-violet-200")) << host.html();
        // The sharp lower left corner goes with a message from someone else.
        EXPECT_TRUE(card->has_class("rounded-bl-md"));
        EXPECT_FALSE(on_the_right());
    }
}

// The host must be left completely empty: not even a header or an empty row may remain for these
// kinds.
TEST_F(BubbleTest, KindsAChatDoesNotShowDrawNothing) {
    for (domain::MessageContent content : {domain::MessageContent(kind::StoreCreationCompleted{5}),
                                           domain::MessageContent(kind::ConversationClosed{}),
                                           domain::MessageContent(kind::SubOrderStatusChanged{}),
                                           domain::MessageContent(kind::StoreGroupDeleted{3})}) {
        draw(content);
        EXPECT_EQ(host.html(), "");
    }
}

// Label and side are decided separately. Author 40 is not a member and so is labelled "System",
// but equals the current id and goes right. The viewer's own message goes left when the current id
// is absent.
TEST_F(BubbleTest, TheSenderLabelAndTheSideFollowTheAuthor) {
    struct Case {
        std::optional<int> author;
        std::optional<uuid::Uuid> current;
        char const* header;
        bool right;
    };
    for (auto c : {Case{std::nullopt, id(viewer), "System · 10:00", false},
                   Case{40, id(40), "System · 10:00", true}, // not a member, still the viewer's own
                   Case{viewer, id(viewer), "Mia Lund · Owner · 10:00", true},
                   Case{11, id(viewer), "Member · Team member · 10:00", false},
                   Case{viewer, std::nullopt, "Mia Lund · Owner · 10:00", false}}) {
        draw(kind::ConversationTextSent{"Hello there"}, c.author, c.current);
        EXPECT_TRUE(shows(c.header)) << host.html();
        EXPECT_EQ(on_the_right(), c.right) << c.header;
        // A text message has no inner card: the element that holds the text itself carries the
        // corner and the background.
        auto const* text = host.find_by_text("Hello there");
        EXPECT_TRUE(text->has_class(c.right ? "rounded-br-md" : "rounded-bl-md"));
        EXPECT_TRUE(text->has_class(c.right ? "bg-[#173f30]" : "bg-white"));
    }
}

// The same card as in the table above, now written by the viewer: the corner changes sides and the
// header is aligned right with it.
TEST_F(BubbleTest, AnOwnEventCardTakesTheRightSideAndTheSharpLowerRightCorner) {
    draw(kind::StoreCreated{store_definition()}, viewer);
    EXPECT_TRUE(on_the_right());
    EXPECT_TRUE(card_of("Store created")->has_class("rounded-br-md"));
    EXPECT_TRUE(host.find_by_text("Mia Lund · Owner · 10:00")->has_class("text-right"));
}

// The author is the viewer, which moves a store card to the right, but this kind stays on the
// left. One click must reach the fixture's callback exactly once.
TEST_F(BubbleTest, TheCatalogCardStaysLeftAndOpensTheCatalog) {
    draw(kind::StoreCategoryCatalogPresented{}, viewer);
    EXPECT_FALSE(on_the_right());
    host.click(*host.find_by_role("button"));
    EXPECT_EQ(catalog_opened, 1);
    EXPECT_TRUE(shows("Click to open"));
}

// The wanted contact is second in the list, so taking the first one, or the manager who sent the
// message, would give the wrong name.
TEST_F(BubbleTest, AnInvitedContactIsNamedFromTheContacts) {
    draw(kind::StoreTeamInvitationIssued{id(60), id(21)}, manager, id(viewer),
         {{id(20), profile("Ivo"), {7}}, {id(21), profile("Lena Park"), {8}}});
    EXPECT_TRUE(shows("Waiting for Lena Park to accept or decline."));
}

TEST_F(BubbleTest, AnInvitationWithAnEmptyFocusKeepsItsParagraphAndNoneLeavesIt) {
    auto definition = store_definition();
    draw(kind::StoreTeamInvitation{5, definition});
    // An empty paragraph has no text to search for, so it is counted by its class.
    EXPECT_EQ(host.find_all("p.text-blue-800").size(), 0u);
    // Present but empty differs from absent: the paragraph is drawn for "" and left out when there
    // is no direction.
    definition.direction = "";
    draw(kind::StoreTeamInvitation{5, definition});
    EXPECT_EQ(host.find_all("p.text-blue-800").size(), 1u);
}

// The materials heading depends on whether a value is present, not on its length: absent hides it,
// "" shows it. An operations manager's qualification is described by platform and category count,
// the listing specialist's as "General qualification".
TEST_F(BubbleTest, TheApplicationCardShowsItsMaterialsWhenPresentEvenEmpty) {
    auto application = manager_application({});
    draw(kind::ProviderCertificationCreated{application});
    EXPECT_TRUE(shows("eBay × 0 product categories"));
    EXPECT_FALSE(shows("Supporting materials"));
    application.qualification = domain::provider_qualification::ListingSpecialist{};
    application.supporting_materials = "";
    draw(kind::ProviderCertificationCreated{application});
    EXPECT_TRUE(shows("Listing specialist"));
    EXPECT_TRUE(shows("General qualification"));
    EXPECT_TRUE(shows("Supporting materials"));
}

// Without lines the count is 0, but the order's total is still shown. Five minor units need the
// padding zero to read $0.05.
TEST_F(BubbleTest, AnEmptyOrderAndASmallTotal) {
    auto definition = order();
    definition.lines.clear();
    definition.total_minor = 5;
    draw(kind::OrderUploaded{1, definition});
    EXPECT_TRUE(shows("0 items · $0.05"));
}

// Quantities that add up beyond a 64-bit count are said so, as on the
// supplier's orders page, instead of wrapping round to a negative count.
TEST_F(BubbleTest, AnItemCountBeyondWhatACountHoldsIsSaidSo) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::vector<std::int64_t> quantities;
        char const* summary;
    };
    // Each limit is tested from both sides. most - 1 plus 1 is exactly the largest value and is
    // printed, while most plus 1 is refused. Likewise least + 1 minus 1 is exactly the smallest
    // value, and least minus 1 is refused. Negative quantities are added as they stand.
    Case const cases[] = {
        {{most - 2, 1}, "9223372036854775806 items · $123.45"},
        {{most - 1, 1}, "9223372036854775807 items · $123.45"},
        {{most, 1}, "unit count out of range · $123.45"},
        {{most, most}, "unit count out of range · $123.45"},
        {{least + 1, -1}, "-9223372036854775808 items · $123.45"},
        {{least, -1}, "unit count out of range · $123.45"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.summary);
        auto definition = order();
        // Only the lines are replaced. The total stays 12345, so each summary ends in $123.45 even
        // when the count cannot be given.
        definition.lines.clear();
        for (auto const quantity : c.quantities)
            definition.lines.push_back({"MUG-1", "Mug", quantity, 1200});
        draw(kind::OrderUploaded{1, definition});
        // Taken by class and not by text, so a wrong summary is printed in the failure.
        auto const* summary = host.find("p.mt-4");
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->text_content(), c.summary);
    }
}

// This bubble gets the sender and the time as finished text and joins them with a dot, without
// looking at members or a viewer.
TEST(CertificationApplicationBubbleTest, ShowsTheApplicationForTheReviewer) {
    ui::MemoryHost host;
    Staged<CertificationApplicationBubble> bubble{host};
    bubble.show({"Dana Reyes · Certification applicant",
                 "06-03 14:05",
                 {domain::provider_qualification::OperationsManager{domain::StorePlatform::etsy, {12, 15}}, 0,
                  "Line one\nline two", "Certificates"}});
    EXPECT_NE(host.find_by_text("Dana Reyes · Certification applicant · 06-03 14:05"), nullptr);
    EXPECT_NE(host.find_by_text("Operations manager"), nullptr);
    // The reviewer sees the category numbers themselves, joined by "、", where the chat card gives
    // only their count. Zero years is written out, not left blank.
    EXPECT_NE(host.find_by_text("Etsy × categories 12、15 · 0 years of experience"), nullptr);
    EXPECT_NE(host.find_by_text("Line one\nline two"), nullptr);
    EXPECT_NE(host.find_by_text("Certificates"), nullptr);
    EXPECT_TRUE(host.find("div")->has_class("justify-start"));

    // Shown in the same host, so the absence of the materials heading also proves that nothing of
    // the first application remains.
    bubble.show({"System",
                 "06-03 14:05",
                 {domain::provider_qualification::CustomerService{}, 5, "Support", std::nullopt}});
    // Customer service has no platform or categories, so the general wording takes their place.
    EXPECT_NE(host.find_by_text("General qualification · 5 years of experience"), nullptr);
    EXPECT_EQ(host.find_by_text("Supporting materials"), nullptr);
}

} // namespace
