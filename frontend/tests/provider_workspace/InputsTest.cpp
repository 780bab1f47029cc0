// How the provider's forms read what was typed, and the small list steps of
// the category picker and the sidebar.

#include <gtest/gtest.h>

#include "conversations/CategoryPickers.h"
#include "database/ProjectionStore.h"
#include "provider_workspace/NewCertificationPage.h"
#include "provider_workspace/ProviderStoreEntries.h"
#include "ui/Ui.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::provider_workspace;
using storvane::conversations::toggle_category_selection;

namespace {

TEST(InputsTest, TheYearsOfExperienceAreASmallWholeNumber) {
    struct Case {
        char const* text;
        int years;
    };
    for (auto c :
         {Case{"07", 7}, Case{"+12", 12}, Case{"255", 255}, Case{"256", 0}, Case{"", 0}, Case{" 5", 0},
          Case{"-3", 0}, Case{"4.5", 0}, Case{"1e2", 0}, Case{"+", 0}, Case{"99999999999999999999", 0}})
        EXPECT_EQ(experience_years_from_text(c.text), c.years) << c.text;
}

TEST(InputsTest, AQualificationCarriesItsScopeOnlyForAnOperationsManager) {
    EXPECT_EQ(qualification_of_kind(2, domain::StorePlatform::shopify, {4, 1}),
              domain::ProviderQualification(
                  domain::provider_qualification::OperationsManager{domain::StorePlatform::shopify, {4, 1}}));
    EXPECT_EQ(qualification_of_kind(4, domain::StorePlatform::shopify, {4}),
              domain::ProviderQualification(domain::provider_qualification::OrderProcessingSpecialist{}));
}

TEST(InputsTest, SelectionsAndSubmenusToggleInPlace) {
    ui::Signal<std::vector<std::int64_t>> ids{std::vector<std::int64_t>{5, 2}};
    toggle_category_selection(ids, 2, true);
    EXPECT_EQ(ids.peek(), (std::vector<std::int64_t>{5, 2}));
    toggle_category_selection(ids, 2, false);
    toggle_category_selection(ids, 9, true);
    EXPECT_EQ(ids.peek(), (std::vector<std::int64_t>{5, 9}));

    ui::Signal<std::vector<std::int64_t>> expanded{std::vector<std::int64_t>{7, 3, 7}};
    toggle_store_expansion(expanded, 7);
    EXPECT_EQ(expanded.peek(), std::vector<std::int64_t>{3});
    toggle_store_expansion(expanded, 7);
    toggle_store_expansion(expanded, 4);
    EXPECT_EQ(expanded.peek(), (std::vector<std::int64_t>{3, 7, 4}));
}

} // namespace
