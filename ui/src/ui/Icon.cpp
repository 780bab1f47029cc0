/*
 * Draws a named icon as an svg element. The lower-case helper wraps its arguments in a component;
 * rendering that component looks up the glyph and builds one child element for each of its shapes.
 */
#include "ui/Icon.h"

#include <algorithm>
#include <vector>

#include "ui/Component.h"
#include "ui/Fatal.h"
#include "ui/IconSet.h"

namespace storvane::ui {

IconGlyph const* find_icon(std::string_view name) {
    auto icons = embedded_icons();
    auto found = std::ranges::lower_bound(icons, name, {}, &IconGlyph::name);
    // The search gives the first name not less than the one sought, so this equality test is what
    // rejects a name that is absent.
    return found != icons.end() && found->name == name ? &*found : nullptr;
}

Node Icon(IconProps const& props) {
    IconGlyph const* glyph = find_icon(props.name);
    if (!glyph)
        fatal("line icon \"" + props.name + "\" is not embedded: name it as a literal in icon(\"" +
              props.name + "\", size)");
    // The size only scales the drawing: the viewBox stays 24 by 24, so at size 12 the stroke of 2
    // comes out one pixel wide.
    auto size = std::to_string(props.size);
    auto svg = el("svg")
                   .attr("width", size)
                   .attr("height", size)
                   .attr("viewBox", "0 0 24 24")
                   .attr("fill", "none")
                   .attr("stroke", "currentColor")
                   .attr("stroke-width", "2")
                   .attr("stroke-linecap", "round")
                   .attr("stroke-linejoin", "round")
                   .attr("aria-hidden", "true");
    if (!props.classes.empty()) svg.cls(props.classes);
    std::vector<Node> shapes;
    shapes.reserve(glyph->shapes.size());
    for (auto const& shape : glyph->shapes) {
        auto element = el(shape.tag);
        for (auto const& attribute : shape.attributes)
            element.attr(attribute.name, attribute.value);
        shapes.emplace_back(std::move(element));
    }
    return std::move(svg)(std::move(shapes));
}

Node icon(std::string_view name, int size, std::string_view classes) {
    return component<Icon>({.name = std::string(name), .size = size, .classes = std::string(classes)});
}

} // namespace storvane::ui
