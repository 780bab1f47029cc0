#pragma once

// Holds the loopback service's answer to every command post until released,
// so that a test can act while a send is on its way without racing its
// answer. The post is recorded as it arrives, and the UI host is woken then,
// so that a wait on the host for the post sees it at once (nothing else
// comes back to the UI while the answer is held). Released at the latest
// when the gate goes; later posts are answered at once.

#include <latch>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "support/TestService.h"
#include "ui/MemoryHost.h"

namespace storvane::testing {

class PostGate {
  public:
    PostGate(test_support::TestService& service, ui::MemoryHost& host) {
        service.set_post_responder(
            [open = open_, wake = host.scheduler().executor()](std::int64_t, std::string const&) {
                boost::asio::post(wake, [] {});
                open->wait();
                return std::vector<std::string>();
            });
    }
    PostGate(PostGate const&) = delete;
    PostGate& operator=(PostGate const&) = delete;
    ~PostGate() { release(); }

    void release() {
        if (!released_) open_->count_down();
        released_ = true;
    }

  private:
    // Shared with the responder, which the service keeps.
    std::shared_ptr<std::latch> open_ = std::make_shared<std::latch>(1);
    bool released_ = false;
};

} // namespace storvane::testing
