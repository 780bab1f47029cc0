#pragma once

// The projector's tests are tables: the rows before, one message, then either
// the rows and topics after, or the exact text of the refusal. Each case runs
// in a page transaction: an applied message is committed; a refused one is
// rolled back, as the synchronisation pass drops the page, and must leave
// nothing behind.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrintTopics.h"
#include "ProjectionStore.h"
#include "database/Projector.h"
#include "sqlite/Transaction.h"
#include "support/Expected.h"

namespace storvane::testing {

struct TableRows {
    Table table;
    std::vector<std::string> rows;
};

struct ProjectorCase {
    std::string name;
    std::function<void(ProjectionStore&)> before;
    domain::VisibleMessage message;
    // The refusal's exact text; empty when the message applies.
    std::string refusal;
    database::ProjectionTopicSet topics;
    // The whole content of every table that changes; the others stay.
    std::vector<TableRows> after;
};

inline void PrintTo(ProjectorCase const& projector_case, std::ostream* out) {
    *out << projector_case.name;
}

inline std::string case_name(::testing::TestParamInfo<ProjectorCase> const& info) {
    return info.param.name;
}

class ProjectorTable : public ::testing::TestWithParam<ProjectorCase> {
  protected:
    void apply_and_check() {
        auto const& expected = GetParam();
        ProjectionStore store;
        if (expected.before) expected.before(store);
        auto const before = store.snapshot();

        // Topics of messages earlier in the same page.
        database::ProjectionTopicSet const earlier{database::ProjectionTopic::Messages};
        auto topics = earlier;
        std::optional<sqlite::Transaction> page =
            ok(sqlite::Transaction::begin_immediate(store.connection()));
        auto applied = database::apply_message_to_projections(store.connection(), expected.message, topics);

        auto tables = before;
        if (expected.refusal.empty()) {
            ASSERT_TRUE(applied) << applied.error().message;
            ok(page->commit());
            auto all_topics = earlier;
            all_topics.insert(expected.topics);
            EXPECT_EQ(topics, all_topics);
            for (auto const& change : expected.after)
                tables[change.table] = change.rows;
        } else {
            ASSERT_FALSE(applied) << "applied, expected the refusal \"" << expected.refusal << '"';
            EXPECT_EQ(applied.error().message, expected.refusal);
            EXPECT_EQ(topics, earlier);
            page.reset();
        }
        for (auto const& [table, rows] : store.snapshot())
            EXPECT_EQ(rows, tables[table]) << "table " << table_name(table);
    }
};

} // namespace storvane::testing
