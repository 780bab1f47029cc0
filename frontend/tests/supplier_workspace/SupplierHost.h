#pragma once

// The supplier pages over a real local database and the loopback service:
// a harness that does what the supplier shell does for its pages (the
// domain context, its loader and the action coroutine) around the page
// under test, with the supplier's product workspace conversation (4).

#include <optional>
#include <regex>
#include <string>

#include "supplier_workspace/SupplierDomain.h"
#include "workspace/WorkspaceHost.h"

namespace storvane::testing {

struct SupplierHarnessProps {
    ui::Callback<ui::Node(supplier_workspace::SupplierDomainContext const&)> page;
    friend bool operator==(SupplierHarnessProps const&, SupplierHarnessProps const&) = default;
};

inline ui::Node SupplierHarness(SupplierHarnessProps const& props) {
    auto const context = supplier_workspace::new_supplier_domain_context();
    ui::use_context_provider<supplier_workspace::SupplierDomainContext>([&] { return context; });
    supplier_workspace::use_supplier_data_loader(context);
    supplier_workspace::use_supplier_actions(context.saving);
    return ui::el("div")(props.page(context));
}

inline constexpr std::int64_t products_conversation = 4;
inline constexpr char const* products_posts_path = "/api/v3/conversations/4/messages";

// The message id of a posted command.
inline std::string posted_id(std::string const& body) {
    std::smatch match;
    if (!std::regex_search(body, match, std::regex(R"re("id":"([0-9a-f-]{36})")re"))) return {};
    return match[1];
}

// The command of a posted body, after its id.
inline std::string posted_content(std::string const& body) {
    auto const at = body.find(R"("content":)");
    return at == std::string::npos ? body : body.substr(at + 10, body.size() - at - 11);
}

inline std::string category_json(std::int64_t id, std::string_view name, bool active) {
    return R"({"id":)" + std::to_string(id) + R"(,"definition":{"name":")" + std::string(name) +
           R"(","description":"Everyday goods"},"active":)" + (active ? "true" : "false") +
           R"(,"revision":3})";
}

class SupplierFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture.provide_message_client();
        fixture.store.add_conversation(products_conversation, subject_json("supplier_products"));
    }

    // Mounts the harness around `page`; `shared` receives the context.
    template <class Page> void render(Page page) {
        fixture.host.render<SupplierHarness>(
            {[this, page](supplier_workspace::SupplierDomainContext const& context) {
                shared = context;
                return page(context);
            }});
    }
    bool loaded() {
        return fixture.wait([&] { return shared && !shared->loading.peek(); });
    }
    ui::DomNode const& field(std::string_view role, std::string_view name) {
        auto const* node = fixture.host.find_by_role(role, name);
        if (!node)
            throw std::runtime_error("no " + std::string(role) + " " + std::string(name) + " in " +
                                     fixture.html());
        return *node;
    }
    void type(std::string_view placeholder, std::string text) {
        fixture.host.type(field("textbox", placeholder), std::move(text));
    }
    std::vector<std::string> bodies() { return posted_bodies(*fixture.service); }
    // Every post into the product workspace, the refused ones included.
    std::vector<std::string> attempts() {
        std::vector<std::string> found;
        for (auto const& request : fixture.service->requests())
            if (request.target == products_posts_path) found.push_back(request.body);
        return found;
    }
    std::vector<std::string> toasts() { return fixture.toasts->messages(); }

    WorkspaceHost fixture;
    std::optional<supplier_workspace::SupplierDomainContext> shared;
};

} // namespace storvane::testing
