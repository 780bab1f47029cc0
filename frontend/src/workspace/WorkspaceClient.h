#pragma once

#include <string>

#include "messaging/MessageClient.h"

namespace storvane::workspace {

// The role shell's service handle: built on the shell's first render from
// the session token, the root contexts (database and change registry) and
// the WorkspaceEnvironment, and provided to everything below as the context
// messaging::MessageClient. Later renders return the same client.
messaging::MessageClient use_workspace_message_client(std::string const& token);

} // namespace storvane::workspace
