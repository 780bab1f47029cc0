#include "admin_workspace/AdminApi.h"

#include <gtest/gtest.h>

#include "AdminFixtures.h"
#include "support/AsyncRunner.h"
#include "support/Expected.h"
#include "support/ReplyGate.h"
#include "support/SyncFixture.h"
#include "support/TestService.h"

using namespace storvane;
using namespace storvane::testing;
using admin_workspace::AdminApi;
using test_support::Fault;

namespace {

constexpr char const* token = "admin-s3cret";
constexpr char const* certifications_path = "/api/v3/admin/provider-certifications";
constexpr char const* inquiries_path = "/api/v3/admin/contact-inquiries";

class AdminApiTest : public ::testing::Test {
  protected:
    void SetUp() override { service = std::move(test_support::TestService::start({token, false}).value()); }
    AdminApi api(std::string base_url, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return ok(admin_workspace::build_admin_api(token, std::move(base_url), runner.io(), timeout));
    }
    admin_workspace::AdminListResult<domain::ProviderCertificationListItem>
    certifications(AdminApi const& with) {
        return runner.run(admin_workspace::list_provider_certifications(with));
    }
    admin_workspace::AdminListResult<domain::ContactInquiry> inquiries(AdminApi const& with) {
        return runner.run(admin_workspace::list_contact_inquiries(with));
    }

    test_support::AsyncRunner runner;
    std::unique_ptr<test_support::TestService> service;
};

TEST_F(AdminApiTest, ReadsBothListsInTheServicesOrderWithTheBearerToken) {
    service->set_provider_certifications(
        json_array({certification_item({.id = 9}), certification_item({.id = 3})}));
    service->set_contact_inquiries(json_array({inquiry_item(5, "Ann Lee", "2024-03-05T21:07:00Z")}));
    auto const client = api(service->base_url());
    auto const applications = certifications(client);
    ASSERT_TRUE(applications) << applications.error();
    ASSERT_EQ(applications->size(), 2u);
    EXPECT_EQ((*applications)[0].certification_id, 9);
    EXPECT_EQ((*applications)[1].conversation_id, 30);
    auto const listed = inquiries(client);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->at(0).name, "Ann Lee");
    for (auto const& request : service->requests())
        EXPECT_EQ(request.authorization, "Bearer admin-s3cret");
}

TEST_F(AdminApiTest, EveryFailureBecomesTheTextToShow) {
    struct Case {
        char const* what;
        Fault fault;
        char const* certifications_text;
        char const* inquiries_text;
        bool unanswered = false; // asked of a client that waits half a second
    };
    auto const gate = std::make_shared<test_support::ReplyGate>();
    Case const cases[] = {
        {"empty success", Fault{200u, std::string()}, "The certification application response was invalid.",
         "The contact inquiry response was invalid."},
        {"unreadable success", Fault::malformed_body(200),
         "The certification application response was invalid.", "The contact inquiry response was invalid."},
        {"refusal with a message", Fault::error_response(403, "forbidden", "Administrators only."),
         "Administrators only.", "Administrators only."},
        {"refusal without one", Fault{500u, std::string("<html><body>Server error</body></html>")},
         "Unable to load certification applications.", "Unable to load contact inquiries."},
        {"success cut short", Fault::dropped_mid_body(),
         "The certification application response was invalid.", "The contact inquiry response was invalid."},
        // Held until the end of the test: only the client's time-out ends the wait.
        {"no reply in time", Fault::held(gate), "The request timed out. Try again.",
         "The request timed out. Try again.", true},
    };
    service->set_provider_certifications(json_array({certification_item({})}));
    service->set_contact_inquiries(json_array({inquiry_item(5, "Ann Lee", "2024-03-05T21:07:00Z")}));
    auto const client = api(service->base_url());
    auto const impatient = api(service->base_url(), std::chrono::milliseconds(500));
    for (auto const& c : cases) {
        service->set_fault(certifications_path, c.fault);
        service->set_fault(inquiries_path, c.fault);
        auto const& asking = c.unanswered ? impatient : client;
        auto const applications = certifications(asking);
        ASSERT_FALSE(applications) << c.what;
        EXPECT_EQ(applications.error(), c.certifications_text) << c.what;
        auto const listed = inquiries(asking);
        ASSERT_FALSE(listed) << c.what;
        EXPECT_EQ(listed.error(), c.inquiries_text) << c.what;
    }

    gate->open();
    // A JSON object where the array belongs.
    service->clear_faults();
    service->set_provider_certifications("{}");
    EXPECT_EQ(certifications(client).error(), "The certification application response was invalid.");
    // Nobody listening.
    auto const nowhere = api("http://127.0.0.1:" + std::to_string(closed_port()) + "/api/v3");
    EXPECT_EQ(inquiries(nowhere).error(), "Unable to connect to the server.");
}

} // namespace
