#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/PlainEnums.h"
#include "domain/Product.h"
#include "domain/ProviderQualification.h"
#include "domain/UserProfile.h"
#include "json/Describe.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

// Bodies of the service's REST replies that are read into records of their
// own. None of them is written by the program.
namespace storvane::domain {

// The body of any refused request; its message is shown as it stands.
struct ErrorResponse {
    std::string code;
    std::string message;

    friend bool operator==(ErrorResponse const&, ErrorResponse const&) = default;
};
STORVANE_JSON_RECORD(ErrorResponse, code, message)

// The release manifest of the newest Windows build. The reader takes the
// texts as they come; the update check vets the address and the digest.
struct WindowsAppRelease {
    std::string version;
    std::string download_url;
    std::string sha256;

    friend bool operator==(WindowsAppRelease const&, WindowsAppRelease const&) = default;
};
STORVANE_JSON_RECORD(WindowsAppRelease, version, download_url, sha256)

// The product categories changed after a revision.
struct ProductCategoryChanges {
    std::vector<ProductCategory> items;
    std::int64_t next_revision = 0;

    friend bool operator==(ProductCategoryChanges const&, ProductCategoryChanges const&) = default;
};
STORVANE_JSON_RECORD(ProductCategoryChanges, items, next_revision)

// One message that reached the service's contact form.
struct ContactInquiry {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::optional<std::string> phone;
    PreferredContact preferred_contact = PreferredContact::email;
    BusinessStage business_stage = BusinessStage::planning_first_store;
    std::optional<std::string> message;
    time::Timestamp created_at;

    friend bool operator==(ContactInquiry const&, ContactInquiry const&) = default;
};
STORVANE_JSON_RECORD(ContactInquiry, id, name, email, phone, preferred_contact, business_stage, message,
                     created_at)

// One application in the administrator's list of certification applications.
struct ProviderCertificationListItem {
    std::int64_t certification_id = 0;
    std::int64_t conversation_id = 0;
    uuid::Uuid applicant_id;
    UserProfile applicant;
    ProviderCertificationApplication application;
    CertificationStatus status = CertificationStatus::pending;
    time::Timestamp submitted_at;
    bool assigned_to_current_admin = false;

    friend bool operator==(ProviderCertificationListItem const&,
                           ProviderCertificationListItem const&) = default;
};
STORVANE_JSON_RECORD(ProviderCertificationListItem, certification_id, conversation_id, applicant_id,
                     applicant, application, status, submitted_at, assigned_to_current_admin)

} // namespace storvane::domain
