#pragma once

#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::provider_workspace {

// The dialog that adds a contact by the other person's user id. It checks
// the id, hands add_provider_contact to the contact coroutine (the context
// ui::Coroutine<ContactMutationAction>) under a message id it keeps until a
// post succeeds, and closes itself (`open` := false) once the post was
// accepted. Reads ContactMutationsContext for the busy state, during which
// neither Escape nor the backdrop closes it.
//
//   component<AddContactDialog>({.open = add_contact_open})
struct AddContactDialogProps {
    ui::Signal<bool> open;
    friend bool operator==(AddContactDialogProps const&, AddContactDialogProps const&) = default;
};
ui::Node AddContactDialog(AddContactDialogProps const& props);

} // namespace storvane::provider_workspace
