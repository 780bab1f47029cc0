/*
 * Gives each administrator test a rendered shell, a fake service to script and short helpers to
 * act and look. A test first prepares the service and the local store, then renders, clicks by
 * visible text and reads back requests, toasts or node texts. The helpers keep no state of their
 * own; everything goes through the one fixture member. Loads and posts finish later, so their
 * effects have to be waited for, not checked straight after a click.
 */
#pragma once

// The administrator shell with its real tasks against the loopback service:
// the lists come from the service, the conversations from the local tables.

#include <regex>

#include "AdminFixtures.h"
#include "admin_workspace/AdminWorkspace.h"
#include "workspace/ShellRoots.h"

namespace storvane::testing {

// This id is also written into account_posts_path; change both together.
inline constexpr std::int64_t account_conversation = 1;
inline constexpr char const* account_posts_path = "/api/v3/conversations/1/messages";

class AdminFixture : public ::testing::Test {
  protected:
    void render() { fixture.host.render<admin_workspace::AdminWorkspace>({workspace_token}); }
    // Renders and waits for the first synchronisation and the first load.
    void render_loaded() {
        render();
        wait_loaded();
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void wait_loaded() {
        ASSERT_TRUE(fixture.wait([&] {
            return fixture.host.find_by_text("Loading certification applications…") == nullptr &&
                   fixture.host.find_by_text("Restoring your profile…") == nullptr;
        }));
    }
    void add_account_conversation() {
        fixture.store.add_conversation(account_conversation, subject_json("user_config"));
    }
    // Matches by prefix, so a button may carry more text after its label. A label that matches
    // nothing throws and ends the test.
    void tab(std::string_view entry) {
        for (auto const* button : fixture.host.find_all("nav button"))
            if (button->text_content().starts_with(entry)) {
                // Returning at once means the buttons collected before the click are not walked
                // after it.
                fixture.host.click(*button);
                return;
            }
        throw std::runtime_error("no entry " + std::string(entry));
    }
    std::size_t requests_of(std::string_view path) {
        std::size_t count = 0;
        for (auto const& request : fixture.service->requests())
            count += request.target == path;
        return count;
    }
    std::vector<std::string> texts(std::string_view selector) {
        std::vector<std::string> found;
        for (auto const* node : fixture.host.find_all(selector))
            found.push_back(node->text_content());
        return found;
    }
    // The attribute's presence decides, whatever its value.
    bool disabled(std::string_view name) { return fixture.button(name).attribute("disabled").has_value(); }
    std::vector<std::string> bodies() { return posted_bodies(*fixture.service); }
    // Every command posted to `path`, the refused ones included.
    std::vector<std::string> attempts(std::string_view path) {
        std::vector<std::string> found;
        for (auto const& request : fixture.service->requests())
            if (request.target == path) found.push_back(request.body);
        return found;
    }
    std::vector<std::string> toasts() { return fixture.toasts->messages(); }
    // Needs "content" to be the last field: 10 is the length of the key with its colon, and the 11
    // also drops the closing brace. For {"id":1,"content":{}} at is 8 and the size 21, so 2
    // characters from 18 remain: {}.
    std::string content_of(std::string const& body) {
        auto const at = body.find(R"("content":)");
        return body.substr(at + 10, body.size() - at - 11);
    }

    // Declared before roots, which is built from it and destroyed first.
    WorkspaceHost fixture;
    ShellRoots roots{fixture, domain::UserRole::admin};
};

} // namespace storvane::testing
