/*
 * Puts a chat on a workspace host backed by a real store and a local service, and gives tests the
 * steps to drive it. A test writes the viewer's membership with join, builds a conversation with
 * summary, shows it with open or open_loaded, and reads what the service received through posts.
 * Role and scope reach the chat from the stored row, not from the summary, so join comes before
 * the chat is opened.
 */
#pragma once

// A conversation chat over a real local database and the loopback service:
// the viewer is user 3, whose account configuration conversation is 1;
// the chat shows conversation 7.

#include <algorithm>
#include <string>
#include <vector>

#include "Staged.h"
#include "conversations/ConversationChat.h"
#include "workspace/WorkspaceHost.h"

namespace storvane::testing {

inline constexpr int viewer = 3;
inline constexpr std::int64_t chat_id = 7;
// The 7 in this path is chat_id written out, so the two have to change together.
inline constexpr char const* chat_path = "/api/v3/conversations/7/messages";

// The scope is spliced in as raw JSON and must be an array such as ["read"]; the role is put
// between quotes without escaping.
inline std::string membership(std::string_view role, std::string_view scope = R"(["read","write"])") {
    return R"({"role":")" + std::string(role) + R"(","scope":)" + std::string(scope) +
           R"(,"history_policy":"full_conversation"})";
}

inline std::string category_json(std::int64_t id, std::string_view name, bool active = true) {
    return R"({"id":)" + std::to_string(id) + R"(,"definition":{"name":")" + std::string(name) +
           R"(","description":"About )" + std::string(name) + R"("},"active":)" +
           (active ? "true" : "false") + R"(,"revision":1})";
}

class ChatFixture {
  public:
    // The viewer joins conversation 1 here but not the chat's own, so that each test can choose
    // the role and scope it needs through join.
    explicit ChatFixture(std::chrono::milliseconds request_timeout = std::chrono::seconds(10)) {
        fixture.provide_message_client(request_timeout);
        fixture.store.add_conversation(1, subject_json("user_config"));
        fixture.store.add_member(1, viewer);
    }

    // The viewer takes part in the chat's conversation in this role.
    void join(std::string_view role, std::string_view scope = R"(["read","write"])") {
        fixture.store.add_member(chat_id, viewer, profile_json("Mia Lund"), membership(role, scope));
    }

    static database::ConversationSummary summary(domain::ConversationSubject subject,
                                                 std::vector<domain::ConversationInteraction> prompts = {},
                                                 bool closed = false) {
        database::ConversationSummary summary;
        summary.conversation_id = chat_id;
        summary.subject = std::move(subject);
        summary.context.active_interactions = std::move(prompts);
        summary.is_closed = closed;
        return summary;
    }

    // Returns without waiting for the load. Calling it again while the chat is up hands it a
    // changed conversation and keeps the chat's state, unlike a hide before it.
    void open(database::ConversationSummary conversation,
              std::vector<database::ConversationContact> contacts = {},
              domain::UserRole role = domain::UserRole::provider) {
        chat.show({std::move(conversation), std::move(contacts), role});
    }
    // Opens it and waits for the first load.
    void open_loaded(database::ConversationSummary conversation,
                     std::vector<database::ConversationContact> contacts = {}) {
        open(std::move(conversation), std::move(contacts));
        // The loading text goes before the read mark is written, so tests that depend on the mark
        // wait for it themselves. Throwing ends the test from inside a helper, where an ASSERT
        // would leave only the helper.
        if (!fixture.wait([&] { return fixture.host.find_by_text("Loading messages…") == nullptr; }))
            throw std::runtime_error("the chat did not load: " + fixture.html());
    }

    // The command bodies posted into the chat's conversation, refused ones included.
    std::vector<std::string> posts() const {
        std::vector<std::string> bodies;
        for (auto const& request : fixture.service->requests())
            if (request.method == "POST" && request.target == chat_path) bodies.push_back(request.body);
        return bodies;
    }
    // The count is a total since the fixture was made, not the number of new posts, and more posts
    // than that also satisfy it.
    bool wait_for_posts(std::size_t count) {
        return fixture.wait([&] { return posts().size() >= count; });
    }
    // The message id a posted body carries.
    static std::string id_of(std::string const& body) { return body.substr(7, 36); }

    // Has to be set before the click that posts. It is used up by one request, so a retry goes
    // through, and the message is what the chat's toast shows.
    void refuse_next_post(std::string_view message) {
        fixture.service->set_fault(chat_path,
                                   test_support::Fault::error_response(409, "conflict", message).once());
    }

    // Declared before the chat, which is built on its host and so must be destroyed first.
    WorkspaceHost fixture;
    Staged<conversations::ConversationChat> chat{fixture.host};
};

} // namespace storvane::testing
