// The kit's command post that the pages share: what it answers its caller
// and what it toasts.

#include "workspace/ConversationCommands.h"

#include <optional>

#include "uuid/TimeOrdered.h"
#include "workspace/WorkspaceHost.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;

namespace {

constexpr std::int64_t conversation = 7;
constexpr char const* posts_path = "/api/v3/conversations/7/messages";

struct PostCase {
    char const* name;
    std::optional<Fault> fault;
    bool accepted;
    std::vector<std::string> toasts;
};

TEST(PostCommand, AnswersWhetherTheServiceAcceptedAndToastsTheSendsTextOtherwise) {
    std::vector<PostCase> const cases = {
        {"accepted", std::nullopt, true, {}},
        {"refused with the service's text",
         Fault::error_response(409, "conflict", "The group no longer exists."),
         false,
         {"The group no longer exists."}},
        {"refused without a text", Fault::error_status(500), false, {"Unable to send the message."}},
        {"no answer", Fault::dropped(), false, {"Unable to connect to the server."}},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        WorkspaceHost fixture;
        fixture.provide_message_client();
        if (row.fault) fixture.service->set_fault(posts_path, *row.fault);
        auto const id = uuid::new_time_ordered();
        auto posting = workspace::post_command(fixture.message_client(), fixture.toasts, conversation,
                                               {id, domain::client_message_content::DeleteStoreGroup{3}});
        EXPECT_EQ(fixture.runner.run(std::move(posting)), row.accepted);
        EXPECT_EQ(fixture.toasts->messages(), row.toasts);
        // Posted once, as given: no retry, the caller's id kept.
        std::vector<std::string> posted;
        for (auto const& request : fixture.service->requests())
            if (request.target == posts_path) posted.push_back(request.body);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_NE(posted[0].find(id.to_string()), std::string::npos);
        EXPECT_NE(posted[0].find("delete_store_group"), std::string::npos);
    }
}

TEST(PostCommand, IntoTheAccountConversationOnceItIsKnown) {
    WorkspaceHost fixture;
    fixture.provide_message_client();
    auto post = [&] {
        auto posting = workspace::post_to_account_conversation(
            fixture.database, fixture.message_client(), fixture.toasts, "Not there yet.",
            {uuid::new_time_ordered(), domain::client_message_content::DeleteStoreGroup{3}});
        return fixture.runner.run(std::move(posting));
    };
    EXPECT_FALSE(post());
    EXPECT_EQ(fixture.toasts->messages(), std::vector<std::string>{"Not there yet."});
    EXPECT_TRUE(fixture.service->requests().empty());

    fixture.store.add_conversation(conversation, subject_json("user_config"));
    EXPECT_TRUE(post());
    EXPECT_EQ(fixture.toasts->messages().size(), 1u);
    ASSERT_EQ(fixture.service->requests().size(), 1u);
    EXPECT_EQ(fixture.service->requests()[0].target, posts_path);
}

} // namespace
