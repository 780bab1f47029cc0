#pragma once

#include <memory>

#include "auth/SecretStore.h"

namespace storvane::auth {

// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC) reached
// over the user's session bus, with the session key kept as one item of the
// program's own schema: attributes naming the program and the purpose, and
// the label "Storvane Desktop session key" in the user's keyring manager.
// New items go to the user's default keyring. Where no session bus or no
// Secret Service answers, every call fails, and the key file serves.
std::shared_ptr<SecretStore> secret_service_store();

} // namespace storvane::auth
