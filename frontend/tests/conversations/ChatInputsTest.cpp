// How the chat's forms read what was typed, which of a conversation's
// prompts the chat takes, and the category options of a product's form.

#include <limits>

#include <gtest/gtest.h>

#include "conversations/CategoryPickers.h"
#include "conversations/ChatState.h"
#include "conversations/ConversationActions.h"
#include "database/ProjectionStore.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::conversations;

namespace {

// Both fields are read as decimals and multiplied by 100. The share is held between 0 and 10000
// and the fee between 0 and the largest 64-bit value; text that is not a number counts as 0.
TEST(InputsTest, TheAgreementFieldsBecomeBasisPointsAndCents) {
    struct Case {
        char const* share;
        char const* fee;
        std::uint16_t bps;
        std::int64_t cents;
    };
    // Some cases need rounding instead of truncation: 4.35 times 100 is slightly below 435 in
    // binary floating point, and 19.99 slightly below 1999. A fee of 0.005 gives half a cent and
    // rounds up to 1. A share of 150 is cut to 10000, " 5" is refused for its leading blank and
    // gives 0, and 1e30 stops at the largest value instead of overflowing.
    for (auto c : {Case{"20", "0", 2000, 0}, Case{"12.5", "199.99", 1250, 19999},
                   Case{"4.35", "19.99", 435, 1999}, Case{"100", "", 10000, 0}, Case{"0.01", "abc", 1, 0},
                   Case{"", "-5", 0, 0}, Case{"150", "nan", 10000, 0}, Case{" 5", "0.005", 0, 1},
                   Case{"-1", "1e30", 0, std::numeric_limits<std::int64_t>::max()}}) {
        auto const agreement = agreement_from_inputs(c.share, c.fee, "  as typed ");
        EXPECT_EQ(agreement.team_revenue_share_bps, c.bps) << c.share;
        EXPECT_EQ(agreement.monthly_fee_minor, c.cents) << c.fee;
        // The summary is passed on with its blanks, as nothing is trimmed at this step.
        EXPECT_EQ(agreement.summary, "  as typed ");
    }
}

TEST(InputsTest, TheChatTakesTheFirstPromptOfEachKindAndEveryInvitation) {
    namespace action = domain::conversation_action;
    // Two category confirmations, 50 before 51, show that the first one wins, while the
    // invitations 60 and 61 are both kept in order with their store numbers.
    std::vector<domain::ConversationAction> const actions = {action::SendConversationText{},
                                                             action::ConfirmStoreCategories{id(50)},
                                                             action::ConfirmStoreCategories{id(51)},
                                                             action::RespondToStoreTeamInvitation{id(60), 5},
                                                             action::RespondToStoreServiceAgreement{id(52)},
                                                             action::RespondToStoreTeamInvitation{id(61), 8},
                                                             action::ReviewProviderCertification{}};
    auto const prompts = chat_prompts(actions);
    EXPECT_TRUE(prompts.can_send);
    EXPECT_EQ(prompts.catalog_message_id, id(50));
    EXPECT_EQ(prompts.proposal_message_id, id(52));
    EXPECT_FALSE(prompts.can_activate);
    EXPECT_EQ(prompts.invitations, (std::vector<PendingInvitation>{{id(60), 5}, {id(61), 8}}));
    // A certification review is an action the chat has no control for, so on its own it leaves
    // nothing to offer.
    EXPECT_FALSE(
        chat_prompts(std::vector<domain::ConversationAction>{action::ReviewProviderCertification{}}).any());
}

struct ListProps {
    std::vector<domain::ProductCategory> categories;
    std::optional<std::int64_t> edited;
    friend bool operator==(ListProps const&, ListProps const&) = default;
};
// The options are rendered inside a select because the host renders a component, and the function
// under test only yields what goes into one.
ui::Node OptionList(ListProps const& props) {
    return ui::el("select")(render_category_select_options(props.categories, props.edited));
}

TEST(InputsTest, TheCategoryOptionsKeepAnEditedProductsInactiveCategory) {
    // Category 4 is inactive but belongs to the edited product, so it stays and is marked; 6 is
    // inactive too and is dropped. That leaves 3 and 4, in the order given.
    std::vector<domain::ProductCategory> const categories = {
        {3, {"Kitchen", "k"}, true, 1}, {4, {"Retired", "r"}, false, 1}, {6, {"Gone", "g"}, false, 1}};
    ui::MemoryHost host;
    host.render<OptionList>({categories, 4});
    auto const options = host.find_all("option");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0]->attribute("value"), "3");
    EXPECT_EQ(options[1]->text_content(), "Retired (inactive)");

    // With no categories there is not even a placeholder option.
    ui::MemoryHost empty;
    empty.render<OptionList>({{}, std::nullopt});
    EXPECT_TRUE(empty.find_all("option").empty());
}

} // namespace
