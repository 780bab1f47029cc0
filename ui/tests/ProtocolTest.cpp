// The host protocol's wire forms and the rules that keep text from becoming
// markup or code.

#include <string>

#include <gtest/gtest.h>

#include "ui/Edit.h"
#include "ui/HostEvent.h"
#include "ui/Markup.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

TEST(UiProtocol, EveryEditHasItsJsonForm) {
    struct Case {
        Edit edit;
        char const* json;
    };
    Case cases[] = {
        {{.op = EditOp::create_element, .id = 3, .name = "div"}, R"([1,3,"div"])"},
        {{.op = EditOp::create_svg_element, .id = 4, .name = "path"}, R"([2,4,"path"])"},
        {{.op = EditOp::create_text, .id = 5, .value = "Hi"}, R"([3,5,"Hi"])"},
        {{.op = EditOp::set_attribute, .id = 3, .name = "class", .value = "p-2"}, R"([4,3,"class","p-2"])"},
        {{.op = EditOp::remove_attribute, .id = 3, .name = "title"}, R"([5,3,"title"])"},
        {{.op = EditOp::set_text, .id = 5, .value = "Ho"}, R"([6,5,"Ho"])"},
        {{.op = EditOp::set_value, .id = 6, .value = "typed"}, R"([7,6,"typed"])"},
        {{.op = EditOp::set_checked, .id = 6, .bits = 1}, R"([8,6,true])"},
        {{.op = EditOp::insert, .id = 3, .parent = 1, .before = 0}, R"([9,1,3,0])"},
        {{.op = EditOp::remove, .id = 3}, R"([10,3])"},
        {{.op = EditOp::listen, .id = 3, .bits = 3, .name = "submit"}, R"([11,3,"submit",3])"},
        {{.op = EditOp::unlisten, .id = 3, .name = "click"}, R"([12,3,"click"])"},
    };
    EditList all;
    std::string joined = "[";
    for (auto const& c : cases) {
        std::string one = "[";
        one += c.json;
        one += ']';
        EXPECT_EQ(to_json({c.edit}), one);
        if (!all.empty()) joined += ',';
        joined += c.json;
        all.push_back(c.edit);
    }
    joined += "]";
    auto back = parse_edits(joined);
    ASSERT_TRUE(back) << back.error().to_string();
    ASSERT_EQ(back->size(), all.size());
    for (std::size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(to_json({(*back)[k]}), to_json({all[k]}));
}

TEST(UiProtocol, TextIsEscapedAndInvalidUtf8BecomesAReplacementCharacter) {
    struct Case {
        std::string text;
        char const* json;
    };
    for (auto const& c :
         {Case{"say \"hi\" \\ </script>", R"("say \"hi\" \\ </script>")"},
          Case{"line\nbreak\ttab\x01", R"("line\nbreak\ttab\u0001")"},
          Case{"caf\xc3\xa9 \xe2\x80\xa6", "\"caf\xc3\xa9 \xe2\x80\xa6\""},
          Case{"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
          Case{"cut \xe2\x80", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
          Case{"surrogate \xed\xa0\x80", "\"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}}) {
        auto json = to_json({{.op = EditOp::create_text, .id = 9, .value = c.text}});
        std::string expected = "[[3,9,";
        expected += c.json;
        expected += "]]";
        EXPECT_EQ(json, expected) << c.text;
        EXPECT_TRUE(parse_edits(json)) << c.text;
    }
}

TEST(UiProtocol, MalformedBatchesAreRefused) {
    struct Case {
        char const* json;
        char const* error;
    };
    for (auto c :
         {Case{R"({"op":1})", "a batch of edits is an array"}, Case{R"([[99,3]])", "unknown edit 99"},
          Case{R"([[1,3]])", "edit item 2 is not a string"}, Case{R"([[10,3,4]])", "edit 10 has 3 items"},
          Case{R"([[9,1,"x",0]])", "edit item 2 is not a number"},
          Case{R"([[11,3,"click",16]])", "unknown listener flags 16"}}) {
        auto parsed = parse_edits(c.json);
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.error().to_string(), c.error) << c.json;
    }
}

TEST(UiProtocol, EventMessagesReadIntoEvents) {
    auto input = parse_host_event(R"({"id":14,"type":"input","value":"a \"b\""})");
    ASSERT_TRUE(input) << input.error().to_string();
    EXPECT_EQ(input->id, 14u);
    EXPECT_EQ(input->type, EventType::input);
    EXPECT_EQ(input->value, "a \"b\"");
    EXPECT_FALSE(input->checked);

    auto change = parse_host_event(R"({"type":"change","checked":true,"id":15})");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->checked, true);

    struct Case {
        char const* json;
        char const* error;
    };
    for (auto c : {Case{R"({"id":1,"type":"hover"})", "unknown event type `hover`"},
                   Case{R"({"type":"click"})", "missing field `id` at line 1 column 16"},
                   Case{R"({"id":-1,"type":"click"})", nullptr}}) {
        auto parsed = parse_host_event(c.json);
        ASSERT_FALSE(parsed) << c.json;
        if (c.error) {
            EXPECT_EQ(parsed.error().to_string(), c.error);
        }
    }
}

TEST(UiProtocol, AKeyTravelsAsWhatItChangedAndAppliesToTheValueBothSidesKnow) {
    std::string const long_text(10000, 'a');
    struct Case {
        char const* name;
        std::string before;
        std::string after;
        ValueChange change; // in UTF-16 units
    };
    Case const cases[] = {
        {"a key at the end", long_text, long_text + "b", {10000, 0, 0, "b"}},
        {"a key at the start", long_text, "b" + long_text, {0, 0, 10000, "b"}},
        {"Backspace in the middle", "abcdef", "abdef", {2, 1, 3, ""}},
        {"a key over a selection", "abcdef", "aXf", {1, 4, 1, "X"}},
        {"the field emptied", "abc", "", {0, 3, 0, ""}},
        {"two-byte characters", "añb", "añcb", {2, 0, 1, "c"}},
        {"a character beyond the basic plane counts two units",
         "\xf0\x9f\x98\x80x",
         "\xf0\x9f\x98\x80yx",
         {2, 0, 1, "y"}},
        {"a change inside such a character takes it whole",
         "a\xf0\x9f\x98\x80"
         "b",
         "a\xf0\x9f\x98\x81"
         "b",
         {1, 2, 1, "\xf0\x9f\x98\x81"}},
        {"the same text", "abc", "abc", {3, 0, 0, ""}},
    };
    for (auto const& c : cases) {
        auto const change = value_change(c.before, c.after);
        EXPECT_EQ(change.start, c.change.start) << c.name;
        EXPECT_EQ(change.removed, c.change.removed) << c.name;
        EXPECT_EQ(change.end, c.change.end) << c.name;
        EXPECT_EQ(change.text, c.change.text) << c.name;
        auto value = c.before;
        ASSERT_TRUE(apply_value_change(value, c.change)) << c.name;
        EXPECT_EQ(value, c.after) << c.name;
    }

    // The page may keep any start and end that match, not only the longest.
    std::string value = "abcd";
    ASSERT_TRUE(apply_value_change(value, {1, 2, 1, "bXc"}));
    EXPECT_EQ(value, "abXcd");

    auto message = parse_host_event(
        R"({"id":14,"type":"input","writes":2,"change":{"start":3,"removed":0,"end":1,"text":"\u00f1"}})");
    ASSERT_TRUE(message) << message.error().to_string();
    EXPECT_FALSE(message->value);
    EXPECT_EQ(message->writes, 2u);
    ASSERT_TRUE(message->change);
    EXPECT_EQ(message->change->text, "ñ");
}

TEST(UiProtocol, AChangeThatDoesNotFitTheValueLeavesItAlone) {
    for (auto const& change :
         {ValueChange{9, 0, 0, "x"}, ValueChange{0, 0, 9, "x"}, ValueChange{2, 3, 0, "x"},
          ValueChange{3, 0, 1, "x"} /* inside the four-byte character */,
          ValueChange{1, 1, 0, "x"} /* half of it removed */}) {
        std::string value = "a\xf0\x9f\x98\x80";
        EXPECT_FALSE(apply_value_change(value, change))
            << change.start << " " << change.removed << " " << change.end;
        EXPECT_EQ(value, "a\xf0\x9f\x98\x80");
    }
}

TEST(UiProtocol, OnlySafeUrlsStandInUrlAttributes) {
    struct Case {
        char const* url;
        bool safe;
    };
    for (auto c : {Case{"https://example.com/a?b#c", true}, Case{"HTTP://example.com", true},
                   Case{"mailto:a@example.com", true}, Case{"tel:+15551234", true}, Case{"app.css", true},
                   Case{"/path/to:colon", true}, Case{"#section", true}, Case{"?q=1", true},
                   Case{"//cdn.example.com/x.png", true}, Case{"", true}, Case{"javascript:alert(1)", false},
                   Case{"JavaScript:alert(1)", false}, Case{" \x01javascript:alert(1)", false},
                   Case{"java\tscr\nipt:alert(1)", false}, Case{"data:text/html,<script>", false},
                   Case{"vbscript:x", false}, Case{"file:///etc/passwd", false}}) {
        EXPECT_EQ(is_safe_url(c.url), c.safe) << c.url;
    }
    for (auto name : {"href", "src", "action", "formaction", "xlink:href", "HREF"})
        EXPECT_TRUE(is_url_attribute(name)) << name;
    EXPECT_FALSE(is_url_attribute("title"));
}

TEST(UiProtocolDeathTest, EventHandlerAttributesAndScriptElementsAreProgrammingErrors) {
    EXPECT_DEATH(el("img").attr("onerror", "x"), "attribute \"onerror\" is not allowed");
    EXPECT_DEATH(el("img").attr("OnClick", "x"), "attribute \"OnClick\" is not allowed");
    EXPECT_DEATH(el("iframe").attr("srcdoc", "<b>"), "attribute \"srcdoc\" is not allowed");
    EXPECT_DEATH(el("script"), "element tag \"script\" is not allowed");
    EXPECT_DEATH(el("div").attr("a b", "x"), "attribute \"a b\" is not allowed");
}

Node Clicker() {
    auto n = use_signal(0);
    return el("button").on_click([n] { n.update([](int& v) { ++v; }); })("Clicked ", n.get());
}

TEST(UiProtocol, EventsOfUnknownNodesAreIgnoredAndBadMessagesRefused) {
    MemoryHost host;
    host.render<Clicker>();
    auto id = host.find("button")->id();
    EXPECT_TRUE(host.runtime().dispatch_json(R"({"id":999,"type":"click"})"));
    EXPECT_TRUE(host.runtime().dispatch_json(R"({"id":)" + std::to_string(id) + R"(,"type":"input"})"));
    EXPECT_FALSE(host.runtime().dispatch_json("{"));
    host.settle();
    EXPECT_TRUE(host.find_by_text("Clicked 0"));
    EXPECT_TRUE(host.runtime().dispatch_json(R"({"id":)" + std::to_string(id) + R"(,"type":"click"})"));
    host.settle();
    EXPECT_TRUE(host.find_by_text("Clicked 1"));
}

TEST(UiProtocol, TheFirstBatchBuildsTheTreeDetachedThenPlacesIt) {
    MemoryHost host;
    host.render<Clicker>();
    EXPECT_EQ(host.last_batch(), R"([[1,3,"button"],[11,3,"click",0],[3,4,"Clicked "],[9,3,4,0],[3,5,"0"],)"
                                 R"([9,3,5,0],[9,1,3,0]])");
    host.click(*host.find("button"));
    EXPECT_EQ(host.last_batch(), R"([[6,5,"1"]])");
}

} // namespace
