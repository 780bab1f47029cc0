// Line icons drawn through the runtime as SVG elements.

#include "ui/Icon.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "ui/IconSet.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

// Renders small components into an in-memory host, then checks the resulting element tree and the
// text of the last batch of operations the host received. One component is rendered once from
// props to compare its icons with the embedded glyph data. The other holds signals and is driven
// by button clicks, so its batches show what a change redraws. The remaining tests query the icon
// table directly and provoke the failure for an unknown name.
struct IconRowProps {
    int size = 18;
    bool operator==(IconRowProps const&) const = default;
};

Node IconRow(IconRowProps const& props) {
    // The second icon is given no class, which lets the test tell an absent attribute from one
    // that is set.
    return el("p")(icon("bell", props.size, "text-stone-400"), icon("lock-keyhole", 15), "Alerts");
}

TEST(UiIcon, DrawsTheEmbeddedShapesAsSvgElementsInTheCurrentColour) {
    MemoryHost host;
    host.render<IconRow>({.size = 18});
    auto svgs = host.find_all("svg");
    ASSERT_EQ(svgs.size(), 2u);
    auto const& bell = *svgs[0];
    EXPECT_TRUE(bell.is_svg());
    for (auto [name, value] : {std::pair{"width", "18"},
                               {"height", "18"},
                               {"viewBox", "0 0 24 24"},
                               {"fill", "none"},
                               {"stroke", "currentColor"},
                               {"class", "text-stone-400"},
                               {"aria-hidden", "true"}})
        EXPECT_EQ(bell.attribute(name), value) << name;
    EXPECT_FALSE(svgs[1]->attribute("class"));

    // Every shape of the icon set's drawing, as an element of the SVG
    // namespace with the set's attributes, in order.
    auto const* glyph = find_icon("bell");
    ASSERT_TRUE(glyph);
    // Stops the test on a mismatch, since the loop below indexes the children by the glyph's shape
    // count.
    ASSERT_EQ(bell.children().size(), glyph->shapes.size());
    for (std::size_t k = 0; k < glyph->shapes.size(); ++k) {
        auto const& shape = *bell.children()[k];
        EXPECT_TRUE(shape.is_svg());
        EXPECT_EQ(shape.tag(), glyph->shapes[k].tag);
        for (auto const& attribute : glyph->shapes[k].attributes)
            EXPECT_EQ(shape.attribute(attribute.name), std::string(attribute.value));
    }
    EXPECT_NE(host.last_batch().find(R"([2,)"), std::string::npos) << "created with createElementNS";
    // The first icon must directly follow the opening tag, so "<svg" is expected at offset 3, the
    // length of "<p>".
    EXPECT_EQ(host.html().find("<svg"), std::string("<p>").size());
}

Node Resizable() {
    // Both signals are read in one component, but only size reaches the icon. A touch therefore
    // changes the button's label while the icon's arguments stay equal.
    auto size = use_signal(16);
    auto touches = use_signal(0);
    return el("div")(
        el("button").on_click([size] { size.set(20); })("Grow"),
        el("button").on_click([touches] { touches.update([](int& n) { ++n; }); })("Touch ", touches.get()),
        icon("bell", size.get()));
}

TEST(UiIcon, IsRedrawnOnlyWhenItsPropsChange) {
    MemoryHost host;
    host.render<Resizable>();
    host.click(*host.find_by_role("button", "Touch 0"));
    EXPECT_EQ(host.last_batch().find("svg"), std::string::npos);
    EXPECT_EQ(host.last_batch().find("width"), std::string::npos) << host.last_batch();
    host.click(*host.find_by_role("button", "Grow"));
    // The whole batch is compared, so growing from 16 to 20 may send just the two changed
    // attributes of the existing element; resending the class or the shapes would fail.
    auto svg = host.find("svg")->id();
    EXPECT_EQ(host.last_batch(), "[[4," + std::to_string(svg) + R"(,"width","20"],[4,)" +
                                     std::to_string(svg) + R"(,"height","20"]])");
}

TEST(UiIcon, TheTableHoldsTheNamedIconsSortedAndNothingElse) {
    auto icons = embedded_icons();
    EXPECT_TRUE(std::ranges::is_sorted(icons, {}, &IconGlyph::name));
    for (auto name : {"bell", "lock-keyhole", "circle-plus"})
        EXPECT_TRUE(find_icon(name)) << name;
    EXPECT_FALSE(find_icon("no-such-icon"));
    EXPECT_FALSE(find_icon(""));
    // Only what the sources name: far fewer than the whole set.
    EXPECT_LT(icons.size(), 200u);
}

TEST(UiIconDeathTest, AnIconThatWasNotEmbeddedIsAProgrammingError) {
    std::string name = "not-" + std::string("embedded");
    MemoryHost host;
    // The statement runs in a child process, and the text is matched as a regular expression
    // against what that process writes to stderr.
    EXPECT_DEATH(host.render(icon(name, 16)), "line icon \"not-embedded\" is not embedded");
}

} // namespace
