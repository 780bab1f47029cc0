/*
 * Checks the Base64 encoder and decoder against each other and against known text, for each
 * padding length.
 */
#include "http/Base64.h"

#include <gtest/gtest.h>

namespace {

using namespace storvane;

std::string text_of(std::vector<unsigned char> const& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(Base64Test, RoundTripsTheStandardVectors) {
    struct Case {
        std::string_view plain, encoded;
    };
    for (auto const& [plain, encoded] :
         {Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
          Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}, Case{"user:p@ss", "dXNlcjpwQHNz"}}) {
        EXPECT_EQ(http::to_base64(plain), encoded);
        auto const decoded = http::from_base64(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(text_of(*decoded), plain);
    }
    // Includes a zero byte and bytes above 0x7f, which text handling could cut short or change.
    std::vector<unsigned char> const binary{0x00, 0xff, 0x10, 0x80};
    EXPECT_EQ(http::from_base64(http::to_base64(binary)), binary);
}

TEST(Base64Test, RefusesWhatIsNotWholePaddedBase64) {
    // Covers empty input, missing padding, a character outside the alphabet in text of valid
    // length, and a space.
    for (std::string_view text : {"", "Zg", "Zm9", "Zm9v!A==", "Zm 9v"})
        EXPECT_FALSE(http::from_base64(text)) << text;
}

} // namespace
