#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace storvane::updater {

// A version in the Semantic Versioning 2.0.0 form:
// MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD].
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release; // dot-separated identifiers, in order
    std::vector<std::string> build;       // dot-separated identifiers, in order

    friend bool operator==(SemanticVersion const&, SemanticVersion const&) = default;
};

// Reads the whole text strictly: no "v", no blanks, no leading zeros in
// the numbers or in numeric pre-release identifiers, no empty identifiers.
// The error says what was wrong where.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

// The order of releases: major, minor and patch by value; then the
// pre-release by Semantic Versioning precedence (a release without one
// after the same version with one); then, unlike that precedence, the build
// metadata: none first, otherwise identifier by identifier, numeric before
// alphanumeric, numbers by value and, among equal values, fewer leading
// zeros first, other identifiers in ASCII order, and a prefix first.
std::strong_ordering compare_versions(SemanticVersion const& a, SemanticVersion const& b);

} // namespace storvane::updater
