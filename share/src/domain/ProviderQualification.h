/*
 * Models a provider's role as a closed choice of alternatives, of which OperationsManager alone
 * has members, and joins that choice with the applicant's experience in one application.
 * ProviderQualification derives from std::variant, which makes it a distinct type that can have a
 * JSON codec of its own.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/Kinds.h"
#include "domain/PlainEnums.h"
#include "json/Describe.h"

// The roles a provider can be certified for, and the application for one.
namespace storvane::domain {

namespace provider_qualification {

STORVANE_UNIT_KIND(ProductSelectionAssistant)
STORVANE_UNIT_KIND(ListingSpecialist)

// Scoped to one platform and a set of product categories.
struct OperationsManager {
    StorePlatform platform = StorePlatform::etsy;
    // Equality compares by position, so {3, 7} and {7, 3} differ although they name the same
    // categories.
    std::vector<std::int64_t> category_ids;
    friend bool operator==(OperationsManager const&, OperationsManager const&) = default;
};
STORVANE_JSON_RECORD(OperationsManager, platform, category_ids)

STORVANE_UNIT_KIND(CustomerService)
STORVANE_UNIT_KIND(OrderProcessingSpecialist)

} // namespace provider_qualification

// A default-constructed value holds the first alternative, ProductSelectionAssistant, so
// reordering the list changes what an untouched application states.
struct ProviderQualification
    : std::variant<provider_qualification::ProductSelectionAssistant,
                   provider_qualification::ListingSpecialist, provider_qualification::OperationsManager,
                   provider_qualification::CustomerService,
                   provider_qualification::OrderProcessingSpecialist> {
    using variant::variant;
    friend bool operator==(ProviderQualification const&, ProviderQualification const&) = default;
};
STORVANE_JSON_TAGGED(ProviderQualification, internal)

struct ProviderCertificationApplication {
    ProviderQualification qualification;
    // The integer codec refuses numbers outside 0 to 255: 256 and -1 fail as invalid values
    // instead of wrapping.
    std::uint8_t experience_years = 0;
    std::string experience_summary;
    std::optional<std::string> supporting_materials;

    friend bool operator==(ProviderCertificationApplication const&,
                           ProviderCertificationApplication const&) = default;
};
STORVANE_JSON_RECORD(ProviderCertificationApplication, qualification, experience_years, experience_summary,
                     supporting_materials)

} // namespace storvane::domain
