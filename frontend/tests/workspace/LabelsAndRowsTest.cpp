// The texts, labels and list steps that every workspace shares.

#include <limits>

#include <gtest/gtest.h>

#include "RenderedHtml.h"
#include "database/ProjectionStore.h"
#include "workspace/AccountFooter.h"
#include "workspace/AmountText.h"
#include "workspace/DisplayLabels.h"
#include "workspace/NotificationPresentation.h"
#include "workspace/SharedRows.h"
#include "workspace/TextInput.h"
#include "workspace/TimeText.h"

using namespace storvane;
using namespace storvane::workspace;
using storvane::testing::rendered_html;

namespace {

namespace subject = domain::conversation_subject;

time::Timestamp at(std::string_view text) {
    return time::parse_rfc3339(text).value();
}

TEST(AmountText, HundredthsAreWrittenExactlyWithTwoDecimals) {
    struct Case {
        std::int64_t value;
        char const* text;
    };
    for (auto c :
         {Case{1250, "12.50"}, Case{0, "0.00"}, Case{5, "0.05"}, Case{-5, "-0.05"}, Case{-1250, "-12.50"},
          Case{9999, "99.99"}, Case{std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
          Case{std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"}})
        EXPECT_EQ(hundredths_text(c.value), c.text) << c.value;
    EXPECT_EQ(dollar_text(-1250), "$-12.50");
    EXPECT_EQ(currency_text("USD", 123450), "USD 1234.50");
}

TEST(TimeText, PatternsAreWrittenInUtc) {
    struct Case {
        char const* instant;
        char const* pattern;
        char const* text;
    };
    for (auto c : {Case{"2026-03-05T09:07:30Z", "%b %-d %H:%M", "Mar 5 09:07"},
                   Case{"2026-03-05T23:30:00Z", "%b %-d %H:%M", "Mar 5 23:30"},
                   Case{"2026-03-06T01:30:00+02:00", "%b %-d %H:%M", "Mar 5 23:30"},
                   Case{"2026-03-05T14:07:00Z", "%B %-d, %Y at %H:%M", "March 5, 2026 at 14:07"},
                   Case{"2025-12-31T23:59:59.999Z", "%Y-%m-%d", "2025-12-31"},
                   Case{"1969-12-31T23:00:00Z", "%Y-%m-%d %H:%M", "1969-12-31 23:00"},
                   Case{"2026-11-25T08:00:00Z", "%m-%d %H:%M:%S 100%%", "11-25 08:00:00 100%"}})
        EXPECT_EQ(format_utc(at(c.instant), c.pattern), c.text) << c.instant << " " << c.pattern;
}

TEST(TextInput, PercentagesBecomeBasisPoints) {
    struct Case {
        char const* typed;
        std::uint16_t bps;
    };
    for (auto c : {Case{"33.333", 3333}, Case{"33.33", 3333}, Case{"12.3456", 1235}, Case{"100.5", 10000},
                   Case{"150", 10000}, Case{"-3", 0}, Case{"", 0}, Case{"abc", 0}, Case{"nan", 0},
                   Case{" 5", 0}, Case{"0.005", 1}, Case{"+20", 2000}, Case{"1e1", 1000}, Case{"inf", 10000}})
        EXPECT_EQ(percent_input_to_bps(c.typed), c.bps) << '"' << c.typed << '"';
}

TEST(TextInput, WhiteSpaceIsTrimmedAtBothEndsOnly) {
    EXPECT_EQ(trim_white_space("  Order #12 \t\n"), "Order #12");
    EXPECT_EQ(trim_white_space("\u00a0\u3000name with  inner  blanks\u2003"), "name with  inner  blanks");
    EXPECT_EQ(trim_white_space(" \t "), "");
    EXPECT_EQ(trim_white_space("é"), "é");
}

TEST(AccountFooter, TheInitialIsOneWholeCharacter) {
    EXPECT_EQ(profile_initial(""), "U");
    EXPECT_EQ(profile_initial("ada"), "a");
    EXPECT_EQ(profile_initial("élodie"), "é");
    EXPECT_EQ(profile_initial("王芳"), "王");
}

TEST(DisplayLabels, PlatformOptionsFollowTheGivenOrder) {
    std::array platforms{domain::StorePlatform::amazon, domain::StorePlatform::etsy,
                         domain::StorePlatform::e_bay};
    EXPECT_EQ(rendered_html([&] { return ui::fragment(store_platform_label(platforms)); }),
              R"(<option value="amazon">Amazon</option><option value="etsy">Etsy</option>)"
              R"(<option value="e_bay">eBay</option>)");
    EXPECT_EQ(rendered_html([] { return ui::fragment(store_platform_label({})); }), "");
}

TEST(SharedRows, QualificationsInWords) {
    domain::ProviderQualification manager =
        domain::provider_qualification::OperationsManager{domain::StorePlatform::amazon, {4, 9, 12}};
    EXPECT_EQ(provider_qualification_label(manager),
              (QualificationLabel{"Operations manager", "Amazon × categories 4、9、12"}));
    EXPECT_EQ(rendered_html([&] {
                  return render_qualification_row(manager);
              }).find("Amazon × 3 product categories") != std::string::npos,
              true);
    domain::ProviderQualification empty =
        domain::provider_qualification::OperationsManager{domain::StorePlatform::etsy, {}};
    EXPECT_EQ(provider_qualification_label(empty).detail, "Etsy × categories ");
    EXPECT_NE(
        rendered_html([&] { return render_qualification_row(empty); }).find("Etsy × 0 product categories"),
        std::string::npos);
    domain::ProviderQualification listing = domain::provider_qualification::ListingSpecialist{};
    EXPECT_EQ(provider_qualification_label(listing),
              (QualificationLabel{"Listing specialist", "General qualification"}));
    EXPECT_NE(
        rendered_html([&] { return render_qualification_row(listing); }).find("Qualification is active"),
        std::string::npos);
}

database::ConversationSummary summary(std::int64_t id, domain::ConversationSubject conversation_subject) {
    database::ConversationSummary result;
    result.conversation_id = id;
    result.subject = std::move(conversation_subject);
    return result;
}

TEST(SharedRows, ConversationTitles) {
    std::vector<database::ConversationContact> contacts = {
        {storvane::testing::id(3), storvane::testing::profile("Ada"), {7, 9}},
        {storvane::testing::id(4), storvane::testing::profile("Bea"), {9}},
    };
    struct Case {
        domain::ConversationSubject subject;
        std::int64_t id;
        char const* title;
    };
    for (auto const& c : {Case{subject::ProviderContact{}, 9, "Ada"},
                          Case{subject::ProviderContact{}, 8, "Contact conversation"},
                          Case{subject::StoreConfig{42}, 1, "Store configuration conversation #42"},
                          Case{subject::BuildStore{-5}, 1, "Store setup conversation #-5"},
                          Case{subject::StoreDefault{3}, 1, "Store team conversation #3"},
                          Case{subject::StoreOrders{3}, 1, "Order collaboration #3"},
                          Case{subject::StoreListings{3}, 1, "Product collaboration #3"},
                          Case{subject::StoreTasks{3}, 1, "Task collaboration #3"},
                          Case{subject::ProviderCertification{12}, 1, "Provider certification #12"},
                          Case{subject::SubOrder{77}, 1, "Business conversation"},
                          Case{subject::UserConfig{}, 1, "Business conversation"}})
        EXPECT_EQ(conversation_display_title(summary(c.id, c.subject), contacts), c.title) << c.title;
    EXPECT_EQ(conversation_display_title(summary(9, subject::ProviderContact{}), {}), "Contact conversation");
}

TEST(SharedRows, StoreConversationsAreThoseOfTheStore) {
    std::vector<database::ConversationSummary> all = {
        summary(1, subject::StoreConfig{7}),    summary(2, subject::StoreOrders{8}),
        summary(3, subject::ProviderContact{}), summary(4, subject::BuildStore{7}),
        summary(5, subject::SubOrder{7}),       summary(6, subject::StoreTasks{7})};
    std::vector<std::int64_t> ids;
    for (auto const& kept : keep_store_conversations(all, 7))
        ids.push_back(kept.conversation_id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 4, 6}));
    EXPECT_EQ(keep_store_conversations(all, 8).size(), 1u);
    EXPECT_EQ(conversation_unread_pairs(all).size(), all.size());
}

TEST(SharedRows, StoreCategoriesFollowTheCacheAndSkipMissingIds) {
    auto category = [](std::int64_t id, bool active) {
        return domain::ProductCategory{id, {"C" + std::to_string(id), "d"}, active, 1};
    };
    std::vector<domain::ProductCategory> cache = {category(1, true), category(2, false), category(3, true)};
    std::vector<std::int64_t> store_ids = {3, 99, 1};
    auto found = next_store_category(cache, store_ids);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, 1);
    EXPECT_EQ(found[1].id, 3);
    EXPECT_EQ(keep_active_categories(cache).size(), 2u);
    EXPECT_EQ(
        rendered_html([&] { return render_product_category_row(cache[0]); }),
        R"(<div class="rounded-xl border border-stone-200 px-4 py-3"><p class="text-sm font-medium">C1</p>)"
        R"(<p class="mt-1 text-xs leading-5 text-stone-500">d</p></div>)");
}

TEST(SharedRows, SubOrderLines) {
    std::vector<domain::SubOrderLine> lines = {
        {1, "MUG-01", "Mug", 3, 1250}, {2, "CUP", "Cup", -2, 5}, {3, "FREE", "Gift", 0, 0}};
    auto html = rendered_html([&] { return ui::fragment(render_sub_order_lines(lines)); });
    EXPECT_EQ(html, R"(<div class="mt-3"><p class="text-sm font-medium">Mug × 3</p>)"
                    R"(<p class="mt-1 text-xs text-stone-400">MUG-01 · $12.50 each</p></div>)"
                    R"(<div class="mt-3"><p class="text-sm font-medium">Cup × -2</p>)"
                    R"(<p class="mt-1 text-xs text-stone-400">CUP · $0.05 each</p></div>)"
                    R"(<div class="mt-3"><p class="text-sm font-medium">Gift × 0</p>)"
                    R"(<p class="mt-1 text-xs text-stone-400">FREE · $0.00 each</p></div>)");
    EXPECT_EQ(rendered_html([] { return ui::fragment(render_sub_order_lines({})); }), "");
}

TEST(NotificationPresentation, EveryKindHasItsTexts) {
    namespace kind = domain::notification;
    struct Case {
        domain::Notification notification;
        char const* title;
        char const* summary;
        NotificationTone tone;
    };
    auto order = uuid::Uuid::parse("0196f0a2-7c1e-7d3a-9b00-5e2f4c1d8a10").value();
    for (auto const& c : {
             Case{kind::FundsActionRequired{{2550, "USD"}, {1000, "USD"}},
                  "Your account balance needs attention", "Required: USD 25.50. Available: USD 10.00.",
                  NotificationTone::warning},
             Case{kind::OrderMappingRequiresAttention{order, order}, "An order needs product mapping",
                  "Order 0196f0a2 contains a product that could not be mapped automatically.",
                  NotificationTone::warning},
             Case{kind::ConversationAccessLost{4}, "Conversation access removed",
                  "You can no longer access the related conversation.", NotificationTone::critical},
             Case{kind::UserDisabled{""}, "Account disabled", "", NotificationTone::critical},
             Case{kind::CertificationResultAvailable{order}, "Certification decision available",
                  "Review the latest certification decision.", NotificationTone::info},
             Case{kind::StoreActionRequired{3, "Renew the token"}, "A store needs your attention",
                  "Renew the token", NotificationTone::info},
         }) {
        auto presented = notification_presentation(c.notification);
        EXPECT_EQ(presented.title, c.title);
        EXPECT_EQ(presented.summary, c.summary) << c.title;
        EXPECT_EQ(presented.body, c.summary) << c.title;
        EXPECT_EQ(presented.tone, c.tone) << c.title;
        EXPECT_EQ(presented.kind, c.notification.index());
    }
    auto welcome = notification_presentation(kind::Welcome{});
    EXPECT_EQ(welcome.summary, "Your workspace is ready.");
    EXPECT_EQ(welcome.body, "Your account, private conversations, and local workspace are ready.\n\n"
                            "You can begin managing business activity from this workspace.");
    EXPECT_EQ(welcome.category, "Account");
}

} // namespace
