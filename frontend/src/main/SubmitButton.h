#pragma once

#include <string>

#include "ui/Node.h"

namespace storvane::main {

struct SubmitButtonProps {
    std::string label;
    bool busy = false;

    friend bool operator==(SubmitButtonProps const&, SubmitButtonProps const&) = default;
};

// The form's full-width submit button; disabled, reading "Please wait…",
// while the session task is busy.
ui::Node SubmitButton(SubmitButtonProps const& props);

} // namespace storvane::main
