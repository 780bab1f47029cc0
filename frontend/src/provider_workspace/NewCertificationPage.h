#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/ProviderQualification.h"
#include "provider_workspace/ProviderPage.h"
#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::provider_workspace {

// The form that applies for one provider qualification. A submission goes
// to the certification coroutine (the context
// ui::Coroutine<CertificationApplicationAction>) under a message id the page
// keeps while the same application is sent again; an accepted one sets
// `page` to Conversations, there to select the application's conversation
// once it arrives.
// Reads CertificationApplicationsContext for the submitting state and
// ConversationsContext for the certification conversations already there.
//
//   component<NewCertificationPage>({.page = page})
struct NewCertificationPageProps {
    ui::Signal<ProviderPage> page;
    friend bool operator==(NewCertificationPageProps const&, NewCertificationPageProps const&) = default;
};
ui::Node NewCertificationPage(NewCertificationPageProps const& props);

// A labelled single-line input, required, bound to `value`; a number field
// takes 0 to 80.
struct FormFieldProps {
    std::string label;
    ui::Signal<std::string> value;
    std::string placeholder;
    std::string input_type;
    std::int64_t maxlength = 0;
    friend bool operator==(FormFieldProps const&, FormFieldProps const&) = default;
};
ui::Node FormField(FormFieldProps const& props);

// The years field read as an unsigned 8-bit decimal number: an optional
// "+" and digits, at most 255; any other text (blanks included) is 0.
std::uint8_t experience_years_from_text(std::string_view text);

// The qualification of the option card `kind` (0 to 4, in the kinds'
// order); an operations manager carries `platform` and the categories.
domain::ProviderQualification qualification_of_kind(std::size_t kind, domain::StorePlatform platform,
                                                    std::vector<std::int64_t> category_ids);

} // namespace storvane::provider_workspace
