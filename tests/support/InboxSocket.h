#pragma once

#include "ServiceTypes.h"

namespace storvane::test_support {

// An open inbox-events connection as the service's state sees it.
class InboxSocket {
  public:
    virtual ~InboxSocket() = default;
    // Queues a frame; callable from any thread.
    virtual void send(InboxFrame frame) = 0;
};

} // namespace storvane::test_support
