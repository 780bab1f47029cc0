/*
 * Seeds a projection store with raw rows and checks what the read queries for the current user,
 * the stores and the product categories make of them. The tests fix the order of the results,
 * which rows are visible to which role, and that text matching no known role or status is an
 * error, not a skipped row. The store list runs once for each role and once with no user.
 */
#include "database/StoreQueries.h"

#include <gtest/gtest.h>

#include "ProjectionStore.h"
#include "support/Expected.h"

using namespace storvane;
using namespace storvane::testing;
using database::ProjectedStore;
using database::StoreSetupStatus;

namespace {

// Each expected store shares store_definition(), so stores differ only by id, status, categories
// and conversation.
ProjectedStore projected(std::int64_t store_id, StoreSetupStatus status, std::vector<std::int64_t> categories,
                         std::int64_t conversation_id) {
    return {store_id, store_definition(), status, std::move(categories), conversation_id};
}

TEST(CurrentUserQuery, IsAbsentBeforeTheInboxDescribesTheUser) {
    ProjectionStore store;
    EXPECT_EQ(ok(database::load_current_user(store.connection())), std::nullopt);
    store.add_current_user("supplier");
    EXPECT_EQ(ok(database::load_current_user(store.connection())),
              (database::LocalUser{domain::UserRole::supplier, profile("Mia")}));
}

TEST(CurrentUserQuery, RefusesARoleItDoesNotKnow) {
    ProjectionStore store;
    // Only the capital letter is wrong: role names are matched exactly, not by ignoring case.
    store.add_current_user("Merchant");
    auto user = database::load_current_user(store.connection());
    ASSERT_FALSE(user);
    EXPECT_EQ(user.error().message, "Matching variant not found");
}

// Stores 3 and 9 are active; 7 and 9 have pending rows.
class StoreList : public ::testing::TestWithParam<std::optional<char const*>> {
  protected:
    void SetUp() override {
        store.add_store(Table::pending_stores, 7, 70, "configuring_categories");
        // Store 9 is in both tables, with a different conversation, status and category list in
        // each, so the result shows which row was used: the one from the stores table (91,
        // active).
        store.add_store(Table::pending_stores, 9, 90, "selecting_manager", "[4]");
        store.add_store(Table::stores, 9, 91, "active", "[2,1]");
        store.add_store(Table::stores, 3, 31, "configuring_team", "[5]");
        if (GetParam()) store.add_current_user(*GetParam());
    }

    ProjectionStore store;
};

TEST_P(StoreList, ListsPendingStoresOnlyForAMerchantOrAnUnknownUser) {
    std::vector<ProjectedStore> expected = {projected(3, StoreSetupStatus::configuring_team, {5}, 31),
                                            projected(9, StoreSetupStatus::active, {2, 1}, 91)};
    bool const sees_pending = !GetParam() || std::string_view(*GetParam()) == "merchant";
    // Store 7 goes between 3 and 9 because the list is ordered by id across both tables, not one
    // table after the other.
    if (sees_pending)
        expected.insert(expected.begin() + 1, projected(7, StoreSetupStatus::configuring_categories, {}, 70));
    EXPECT_EQ(ok(database::load_stores(store.connection())), expected);
}

INSTANTIATE_TEST_SUITE_P(Roles, StoreList,
                         ::testing::Values(std::nullopt, "merchant", "provider", "supplier", "admin"),
                         [](auto const& info) { return std::string(info.param ? *info.param : "no_user"); });

TEST(StoreListStatus, AnUnknownStatusFailsTheWholeList) {
    ProjectionStore store;
    store.add_store(Table::stores, 3, 31, "active");
    // The row for store 3 is readable, yet the load gives no partial list.
    store.add_store(Table::stores, 4, 41, "Active");
    auto stores = database::load_stores(store.connection());
    ASSERT_FALSE(stores);
    EXPECT_EQ(stores.error().message, "Matching variant not found");
}

TEST(ProductCategories, ComeByIdInactiveOnesToo) {
    ProjectionStore store;
    EXPECT_TRUE(ok(database::load_product_categories(store.connection())).empty());
    // Added with the higher id first, so insertion order would fail the comparison below.
    store.add_category(
        9, R"({"id":9,"definition":{"name":"Soap","description":"Bars"},"active":false,"revision":4})");
    store.add_category(
        2, R"({"id":2,"definition":{"name":"Mugs","description":"Cups"},"active":true,"revision":3})");
    std::vector<domain::ProductCategory> const expected = {{2, {"Mugs", "Cups"}, true, 3},
                                                           {9, {"Soap", "Bars"}, false, 4}};
    EXPECT_EQ(ok(database::load_product_categories(store.connection())), expected);
}

} // namespace
