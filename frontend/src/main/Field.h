#pragma once

#include <string>

#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::main {

struct FieldProps {
    std::string label;
    // The input's HTML type: "email", "password", "text".
    std::string input_type;
    ui::Signal<std::string> value;
    std::string placeholder;

    friend bool operator==(FieldProps const&, FieldProps const&) = default;
};

// A labelled, required input bound to a text signal: every keystroke writes
// the input's text into the signal as it stands.
ui::Node Field(FieldProps const& props);

} // namespace storvane::main
