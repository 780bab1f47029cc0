// The host protocol's wire forms and the rules that keep text from becoming
// markup or code.

#include "ui/Edit.h"
#include "ui/HostEvent.h"
#include "ui/Markup.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>
#include <string>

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
          Case{R"([[11,3,"click",8]])", "unknown listener flags 8"}}) {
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
