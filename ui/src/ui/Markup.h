#pragma once

#include <string_view>

namespace storvane::ui {

// The rules that keep service strings from becoming markup or code. Values
// never become markup in this runtime (the hosts set text and attributes as
// values, never as HTML); these rules cover what remains.

// Attributes whose value the browser follows or loads as a URL.
bool is_url_attribute(std::string_view name);

// A URL that may stand in such an attribute: a relative reference, or one of
// the schemes http, https, mailto and tel. The check reads the scheme the way
// the browser's URL parser does (surrounding controls and spaces ignored, tabs
// and line breaks removed, letters in any case), so "JavaScript:",
// " javascript:" and "java\tscript:" are refused alike.
bool is_safe_url(std::string_view url);

// Names a component may give: tags and attributes in the plain ASCII form
// the DOM accepts, but never an inline event handler ("on..."), an iframe's
// inline document ("srcdoc") or a script element, whose text would run.
bool is_allowed_attribute_name(std::string_view name);
bool is_allowed_tag(std::string_view tag);

} // namespace storvane::ui
