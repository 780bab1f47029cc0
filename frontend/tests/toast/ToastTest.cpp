// Toasts on the in-memory host: ids, the stack's order and look, and the
// removal of each toast after its own lifetime on the manual clock.

#include <memory>

#include <gtest/gtest.h>

#include "toast/ToastManager.h"
#include "toast/ToastViewport.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane;
using namespace std::chrono_literals;

namespace {

// Carries the manager and the sink out of the component tree, where they are created, to the test
// body. Both are empty until Root has rendered for the first time.
struct Handles {
    std::optional<toast::ToastManager> manager;
    std::shared_ptr<toast::ToastSink> sink;
};

// Equality compares the pointers and not what they point to, so filling in the handles does not
// make the props differ.
struct RootProps {
    std::shared_ptr<Handles> handles;
    std::shared_ptr<ui::Signal<bool>> page_shown;
    bool operator==(RootProps const&) const = default;
};

// A page that pushes a toast when it is mounted, from its own context.
ui::Node Page() {
    auto const& manager = ui::use_context<toast::ToastManager>();
    // Runs once for each mounting, so a repeated render of the page does not push a second toast.
    ui::use_once([&] {
        toast::push_toast_text(manager, "from a page");
        return true;
    });
    return ui::el("p")("page");
}

ui::Node Root(RootProps const& props) {
    // Has to come before the sink is looked up in the context below. The four seconds are the
    // lifetime that the tests count with.
    auto& manager = toast::new_toast_manager(4s);
    auto shown = ui::use_signal(true);
    ui::use_once([&] {
        props.handles->manager = manager;
        props.handles->sink = ui::use_context<std::shared_ptr<toast::ToastSink>>();
        *props.page_shown = shown;
        return true;
    });
    // The viewport stands beside the page and not inside it, so taking the page away leaves the
    // stack in place.
    return ui::fragment(ui::component<toast::ToastViewport>(),
                        shown.get() ? ui::component<Page>() : ui::nothing());
}

class ToastTest : public ::testing::Test {
  protected:
    // The first render mounts the page, so each test starts with the toast "from a page", pushed
    // at time zero.
    void SetUp() override {
        host.render<Root>({handles, page_shown});
        ASSERT_TRUE(handles->manager);
    }

    // Reads the rendered elements and not the manager's list, in document order from top to
    // bottom.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (auto const* notice : host.find_all("aside > div"))
            texts.push_back(notice->text_content());
        return texts;
    }

    toast::ToastManager const& manager() const { return *handles->manager; }

    std::shared_ptr<Handles> handles = std::make_shared<Handles>();
    std::shared_ptr<ui::Signal<bool>> page_shown = std::make_shared<ui::Signal<bool>>();
    // Declared last and therefore destroyed first, while the handles and the signal still exist.
    ui::MemoryHost host;
};

TEST_F(ToastTest, ToastsStackInPushOrderWithIdsCountingUp) {
    toast::push_toast(manager(), "first");
    toast::push_toast_text(manager(), "second");
    // An empty text is still a toast of its own, with an id and a place in the stack.
    handles->sink->push("");
    host.settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"from a page", "first", "second", ""}));
    auto const& toasts = manager().toasts().peek();
    ASSERT_EQ(toasts.size(), 4u);
    // Ids are compared with their neighbours only, because the counter belongs to no single
    // manager and its start depends on what ran before.
    for (std::size_t k = 1; k < toasts.size(); ++k)
        EXPECT_EQ(toasts[k].id, toasts[k - 1].id + 1);
    EXPECT_EQ(toast::next_toast_id(), toasts.back().id + 1);

    auto const* aside = host.find("aside");
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->attribute("class"),
              "fixed right-5 top-5 z-50 flex w-[min(24rem,calc(100vw-2.5rem))] flex-col gap-3");
    for (auto const* notice : host.find_all("aside > div"))
        EXPECT_EQ(notice->attribute("class"),
                  "rounded-xl border border-red-200 bg-white px-4 py-3 text-sm text-red-700 shadow-lg");
}

TEST_F(ToastTest, EachToastGoesFourSecondsAfterItsOwnPush) {
    host.advance(4s);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(host.find("aside")) << "the stack stays, empty";

    // The first "same" is pushed at 0 s and eleven more toasts at 2 s. All twelve are there at
    // 3.999 s, eleven remain at 4 s, and none at 6 s.
    toast::push_toast(manager(), "same");
    host.advance(2s);
    // The same text again, so that a removal by text instead of by id would take both.
    toast::push_toast(manager(), "same");
    for (int k = 0; k < 10; ++k)
        toast::push_toast(manager(), "<b>" + std::to_string(k) + "</b>");
    host.settle();
    EXPECT_EQ(shown().size(), 12u);
    host.advance(2s - 1ms);
    EXPECT_EQ(shown().size(), 12u);
    host.advance(1ms);
    EXPECT_EQ(shown().front(), "same") << "the first is gone, the second stays";
    EXPECT_EQ(shown().size(), 11u);
    EXPECT_EQ(shown().back(), "<b>9</b>") << "shown as text";
    host.advance(2s);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ToastTest, AToastOutlivesThePageThatPushedIt) {
    page_shown->set(false);
    host.settle();
    EXPECT_FALSE(host.find_by_text("page"));
    EXPECT_EQ(shown(), std::vector<std::string>{"from a page"});
    host.advance(4s);
    EXPECT_TRUE(shown().empty());
}

} // namespace
