// The answered streams kept for resuming, apart from the server: what ended
// sessions leave behind, and age.

#include <gtest/gtest.h>

#include "mcp/Sessions.h"

using namespace storvane;
using namespace std::chrono_literals;

namespace {

// A stream whose one answer has `result`.
std::shared_ptr<mcp::ResponseStream> answered_stream(std::uint64_t number, std::string const& result = "{}") {
    auto stream = std::make_shared<mcp::ResponseStream>(number, 3000ms, false, 1);
    stream->answer(R"({"jsonrpc":"2.0","id":1,"result":)" + result + "}");
    return stream;
}

} // namespace

TEST(AnsweredStreamsTest, AnEndedSessionsStreamsGoAtOnceAndTakeNoneOfTheRoom) {
    auto const now = mcp::Clock::now();
    auto const one = answered_stream(0)->footprint();
    mcp::AnsweredStreams kept(60s, 3 * one);
    kept.keep(2, answered_stream(0), now);
    kept.keep(2, answered_stream(1), now);
    kept.keep(1, answered_stream(0), now);
    kept.forget_session(1);
    EXPECT_EQ(kept.bytes(), 2 * one);
    EXPECT_FALSE(kept.find(1, 0));

    // The ended session's turn in the order passes without letting go of
    // another stream in its stead.
    for (std::uint64_t k = 2; k < 6; ++k)
        kept.keep(2, answered_stream(k), now);
    EXPECT_EQ(kept.bytes(), 3 * one);
    for (std::uint64_t k = 0; k < 6; ++k)
        EXPECT_EQ(kept.find(2, k) != nullptr, k >= 3) << k;

    // A session that ends with the most streams kept leaves nothing behind.
    kept.forget_session(2);
    EXPECT_EQ(kept.bytes(), 0u);
    kept.keep(3, answered_stream(0), now);
    EXPECT_EQ(kept.bytes(), one);
}

TEST(AnsweredStreamsTest, StreamsGoOnceTheirRetentionHasPassed) {
    auto const now = mcp::Clock::now();
    mcp::AnsweredStreams kept(60s, 1024 * 1024);
    kept.keep(1, answered_stream(0), now);
    kept.keep(1, answered_stream(1), now + 10s);
    kept.expire(now + 59s);
    EXPECT_TRUE(kept.find(1, 0));
    kept.expire(now + 60s);
    EXPECT_FALSE(kept.find(1, 0));
    EXPECT_TRUE(kept.find(1, 1));
    kept.expire(now + 70s);
    EXPECT_FALSE(kept.find(1, 1));
    EXPECT_EQ(kept.bytes(), 0u);
}

TEST(AnsweredStreamsTest, AStreamLargerThanTheWholeBoundIsNotKeptAndTakesNoOtherStreamsPlace) {
    auto const one = answered_stream(0)->footprint();
    mcp::AnsweredStreams kept(60s, 3 * one);
    for (std::uint64_t session : {1, 2})
        kept.keep(session, answered_stream(0), mcp::Clock::now());
    kept.keep(1, answered_stream(1, '"' + std::string(4 * one, 'x') + '"'), mcp::Clock::now());
    EXPECT_FALSE(kept.find(1, 1));
    EXPECT_TRUE(kept.find(1, 0));
    EXPECT_TRUE(kept.find(2, 0));
    EXPECT_EQ(kept.bytes(), 2 * one);
}
