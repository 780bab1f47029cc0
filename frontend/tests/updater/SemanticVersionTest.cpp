// Version texts as the release service writes them, and the order that
// decides whether a release is newer than the installed one.

#include "updater/SemanticVersion.h"

#include <gtest/gtest.h>

using namespace storvane::updater;

namespace {

TEST(SemanticVersion, ReadsEveryPart) {
    // Only the first hyphen starts the pre-release part; the one in "x-y" belongs to its
    // identifier. Dots separate identifiers, and "007" keeps its zeros because identifiers are
    // held as text.
    auto version = parse_semantic_version("1.20.300-rc.1.x-y+build.007.z");
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, (SemanticVersion{1, 20, 300, {"rc", "1", "x-y"}, {"build", "007", "z"}}));
    EXPECT_EQ(parse_semantic_version("0.1.0"), (SemanticVersion{0, 1, 0, {}, {}}));
    // The largest number that fits in 64 bits. One more is refused in the next test.
    EXPECT_EQ(parse_semantic_version("18446744073709551615.0.0")->major, 18446744073709551615ull);
}

// The text is read from left to right and the first offence decides the message, which names the
// part being read. Surrounding spaces are not trimmed.
TEST(SemanticVersion, RefusesWhatIsNotAVersionAndSaysWhy) {
    struct Case {
        char const* text;
        char const* error;
    };
    for (auto const& c : {
             Case{"v0.2.0", "unexpected character 'v' while parsing major version number"},
             Case{"", "empty string, expected a semantic version"},
             Case{"1.2", "unexpected end of input after minor version number"},
             Case{"1.2.3.4", "unexpected character '.' after patch version number"},
             Case{"01.2.3", "invalid leading zero in major version number"},
             Case{"1.02.3", "invalid leading zero in minor version number"},
             Case{"1.2.3-01", "invalid leading zero in pre-release identifier"},
             Case{"1.2.3-", "empty identifier segment in pre-release identifier"},
             Case{"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
             Case{"1.2.3+", "empty identifier segment in build metadata"},
             Case{"1.2.3+a+b", "unexpected character '+' after build metadata"},
             Case{"1.2.3-a_b", "unexpected character '_' after pre-release identifier"},
             Case{" 1.2.3", "unexpected character ' ' while parsing major version number"},
             Case{"1.2.3 ", "unexpected character ' ' after patch version number"},
             Case{"1.2.x", "unexpected character 'x' while parsing patch version number"},
             Case{"18446744073709551616.0.0",
                  "value of major version number exceeds the largest 64-bit number"},
         }) {
        auto version = parse_semantic_version(c.text);
        ASSERT_FALSE(version) << c.text;
        EXPECT_EQ(version.error(), c.error) << c.text;
    }
    // The counterpart of "1.2.3-01" above: the ban on leading zeros holds for the numbers and for
    // numeric pre-release identifiers, but not for build metadata.
    EXPECT_TRUE(parse_semantic_version("1.2.3+007")) << "build identifiers may have leading zeros";
}

// A pre-release comes before its release, numeric identifiers before words and by value (1 before
// 10), and a shorter list before a longer one that begins with it. Unlike the precedence of the
// SemVer standard, build metadata counts too: it places a version after the same one without it,
// and where values are equal the one with leading zeros comes later, so +1, +01, +2.
TEST(SemanticVersion, OrdersReleasesAndCountsBuildMetadata) {
    // Each row orders strictly before the next.
    char const* const ascending[] = {
        "0.0.9",         "0.1.0-0",       "0.1.0-1",          "0.1.0-10",
        "0.1.0-alpha",   "0.1.0-alpha.1", "0.1.0-alpha.beta", "0.1.0-beta",
        "0.1.0-rc.1",    "0.1.0",         "0.1.0+1",          "0.1.0+01",
        "0.1.0+2",       "0.1.0+2.a",     "0.1.0+build",      "0.1.0+build.5",
        "0.1.0+build.a", "0.1.1",         "0.2.0-beta",       "0.2.0",
        "0.10.0",        "1.0.0",
    };
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        auto const a = parse_semantic_version(ascending[i]);
        ASSERT_TRUE(a) << ascending[i];
        EXPECT_EQ(compare_versions(*a, *a), std::strong_ordering::equal) << ascending[i];
        // Each version is compared with all later ones and not just with its neighbour: 22
        // versions give 231 pairs, which also shows that the order is transitive.
        for (std::size_t j = i + 1; j < std::size(ascending); ++j) {
            auto const b = parse_semantic_version(ascending[j]);
            EXPECT_EQ(compare_versions(*a, *b), std::strong_ordering::less)
                << ascending[i] << " < " << ascending[j];
            // The reverse direction is checked too, since a comparison could be right one way
            // round only.
            EXPECT_EQ(compare_versions(*b, *a), std::strong_ordering::greater)
                << ascending[j] << " > " << ascending[i];
        }
    }
}

} // namespace
