#pragma once

// A signed-in merchant's inbox of a given size on the loopback service,
// with the categories and profiles it refers to, for the benchmarks that
// run a synchronisation pass; and the messages that such a pass stores.

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include "common/InboxPages.h"
#include "support/ScriptedInbox.h"
#include "support/TestService.h"

namespace storvane::bench {

class ServedInbox {
  public:
    static constexpr char const* token = "bench-token";

    explicit ServedInbox(std::size_t size) : size_(size) {
        auto started = test_support::TestService::start({token, false});
        if (!started) throw std::runtime_error(started.error());
        service_ = std::move(*started);
        test_support::ScriptedInbox script(20240501);
        auto messages = script.next(size);
        for (auto const& message : messages) {
            bytes_ += message.size();
            auto visible = domain::parse_visible_message_column(message);
            if (!visible) throw std::runtime_error("the scripted inbox does not read");
            // The pass neither stores nor projects the category signals.
            if (!std::holds_alternative<domain::message_content::ProductCategoriesChanged>(visible->content))
                stored_.emplace_back(std::move(*visible));
        }
        for (auto const& category : script.categories())
            (void)service_->add_category(category);
        for (auto const& [id, profile] : script.profiles())
            service_->set_profile(id, profile);
        if (!service_->add_messages(std::move(messages))) throw std::runtime_error("the inbox was refused");
    }

    test_support::TestService& service() const { return *service_; }
    std::vector<StoredMessage> const& stored() const { return stored_; }
    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_ = 0;
    std::unique_ptr<test_support::TestService> service_;
    std::vector<StoredMessage> stored_;
    std::size_t bytes_ = 0;
};

} // namespace storvane::bench
