// The store overview: what it loads, and the operations manager's tools for
// the team, each posting one command into the store's conversation.

#include "stores/StorePages.h"
#include "workspace/WorkspaceHost.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::stores;

namespace {

constexpr std::int64_t store_id = 5;
constexpr std::int64_t store_conversation = 50;

// Only the role varies between members; the rest is fixed.
std::string metadata(std::string_view role) {
    return R"({"role":")" + std::string(role) +
           R"(","scope":["read","write"],"history_policy":"full_conversation"})";
}

// The members argument is ready-made JSON, share() objects joined by commas, and its default gives
// an empty list. Kind and name are pasted in unescaped, so they must not contain quotes or
// backslashes.
std::string group_json(std::int64_t id, std::string_view kind, std::string_view name,
                       std::string members = "") {
    return R"({"id":)" + std::to_string(id) + R"(,"definition":{"kind":")" + std::string(kind) +
           R"(","name":")" + std::string(name) + R"("},"members":[)" + members + "]}";
}

// Shares are whole hundredths of a percent: 10000 is 100% and 4000 shows as 40.00. The tests also
// build expected request bodies with this, so its key order has to match what the page sends.
std::string share(int user, int bps) {
    return R"({"user_id":")" + id_text(user) + R"(","share_bps":)" + std::to_string(bps) + "}";
}

StoreRecord store_record(database::StoreSetupStatus status,
                         std::optional<std::string> direction = "  Handmade ceramics  ") {
    StoreRecord record;
    record.store_id = store_id;
    record.definition = {domain::StorePlatform::e_bay, "Juniper & Clay", "https://ebay.example/juniper",
                         direction};
    record.status = status;
    // Deliberately awkward: 99 is never seeded, so it has no cached category, and 3 stands before
    // 1, so the record's order differs from the cache's.
    record.category_ids = {3, 1, 99};
    record.conversation_id = store_conversation;
    return record;
}

// The viewer is user 1, the operations manager (supervisor) of the store's
// conversation; user 3 is on the team, user 4 has no profile yet.
void seed(WorkspaceHost& fixture) {
    fixture.provide_message_client();
    fixture.store.add_conversation(2, subject_json("user_config"));
    fixture.store.add_member(2, 1);
    fixture.store.add_conversation(store_conversation, store_subject("store_config", store_id));
    fixture.store.add_member(store_conversation, 1, profile_json("Olivia"), metadata("supervisor"));
    fixture.store.add_member(store_conversation, 3, profile_json("Ada"), metadata("team_member"));
    // Without a profile this member appears under the text "Member profile synchronizing", which
    // the tests use as its name.
    fixture.store.add_member(store_conversation, 4, std::nullopt, metadata("team_member"));
    // Ada holds the whole of the main group. The custom group below splits 4000 to 6000 between
    // Ada and Olivia, and user 4 is in neither.
    fixture.store.add_group(100, store_id, group_json(100, "main", "Main team", share(3, 10000)));
    fixture.store.add_group(101, store_id,
                            group_json(101, "custom", "Packaging", share(3, 4000) + "," + share(1, 6000)));
    fixture.store.add_category(
        1, R"({"id":1,"definition":{"name":"Ceramics","description":"Pots"},"active":true,"revision":1})");
    fixture.store.add_category(
        3, R"({"id":3,"definition":{"name":"Textiles","description":"Rugs"},"active":false,"revision":1})");
}

class StoreOverviewTest : public ::testing::Test {
  protected:
    void SetUp() override { seed(fixture); }
    // The page loads asynchronously; "Ceramics" is category 1, so its appearance shows that the
    // load is done. A record that does not list category 1 cannot use this helper.
    void render(StoreRecord record) {
        fixture.host.render<StoreOverviewPage>({std::move(record)});
        ASSERT_TRUE(fixture.wait_for_text("Ceramics"));
    }
    std::vector<std::string> bodies() { return posted_bodies(*fixture.service); }
    // Sends are asynchronous, so this waits until some recorded body contains the text. It shows
    // that a command was sent at least once, not how often.
    bool posted(std::string_view content) {
        return fixture.wait([&] {
            for (auto const& body : bodies())
                if (body.find(content) != std::string::npos) return true;
            return false;
        });
    }
    // The checkbox and share field of a member in the open editor.
    ui::DomNode const* member_control(std::string_view name, std::string_view type) {
        // Climbs from the member's name to the nearest enclosing div and searches only that div's
        // direct children. Null means that the member is not shown or has no such control: an
        // unticked member has no share field.
        auto const* label = fixture.host.find_by_text(name);
        for (; label && label->tag() != "div"; label = label->parent()) {
        }
        if (!label) return nullptr;
        for (auto const* child : label->children())
            if (child->tag() == "input" && child->attribute("type") == type) return child;
        return nullptr;
    }

    WorkspaceHost fixture;
};

TEST_F(StoreOverviewTest, ShowsTheStoreAndOnlyItsCachedCategories) {
    render(store_record(database::StoreSetupStatus::active));
    EXPECT_NE(fixture.host.find_by_text("Juniper & Clay"), nullptr);
    // Searches the markup with the tag ends on both sides, so the two spaces around the direction
    // count.
    EXPECT_NE(fixture.html().find(">  Handmade ceramics  <"), std::string::npos);
    EXPECT_NE(fixture.host.find_by_text("eBay"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Active"), nullptr);
    auto const html = fixture.html();
    EXPECT_LT(html.find("Ceramics"), html.find("Textiles")); // the cache's order
    // The tools appear because the viewer is the supervisor and the store is active; the next test
    // covers combinations that lack them.
    EXPECT_NE(fixture.host.find_by_text("Team and groups"), nullptr);
}

// Each case needs a fresh host with another role for the viewer, so this test does without the
// fixture.
TEST(StoreOverview, BlankDetailsAndOtherViewersGetTheReadOnlyTexts) {
    struct Case {
        database::StoreSetupStatus status;
        char const* viewer_role;
        bool team_line;
    };
    // Neither the role nor the status is enough alone. An owner gets only the read-only team line
    // while the team is being configured, a supervisor gets no tools before a manager is selected,
    // and an owner sees no team line during category setup.
    for (auto c : {Case{database::StoreSetupStatus::configuring_team, "owner", true},
                   Case{database::StoreSetupStatus::selecting_manager, "supervisor", false},
                   Case{database::StoreSetupStatus::configuring_categories, "owner", false}}) {
        WorkspaceHost fixture;
        seed(fixture);
        // seed() made user 1 the supervisor; the role is overwritten before rendering so that the
        // first load reads the new one.
        ok(fixture.store.connection().execute("UPDATE conversation_member_projection SET metadata_json = ?1 "
                                              "WHERE conversation_id = ?2 AND user_id = ?3",
                                              metadata(c.viewer_role), store_conversation, id_text(1)));
        // A direction or address made only of spaces counts as missing and gets the placeholder
        // text.
        auto record = store_record(c.status, "   ");
        record.definition.url = " ";
        // Without a cached category the team line tells when the load is done.
        record.category_ids = c.team_line ? std::vector<std::int64_t>{99} : std::vector<std::int64_t>{1};
        fixture.host.render<StoreOverviewPage>({record});
        // The three are users 1, 3 and 4: the member without a profile counts as well.
        ASSERT_TRUE(fixture.wait_for_text(c.team_line ? "3 current members" : "Ceramics")) << c.viewer_role;
        EXPECT_EQ(fixture.host.find_by_text("Product categories have not been confirmed.") != nullptr,
                  c.team_line);
        EXPECT_NE(fixture.host.find_by_text("No business focus provided"), nullptr);
        EXPECT_NE(fixture.host.find_by_text("Not provided"), nullptr);
        EXPECT_EQ(fixture.host.find_by_text("Store team") != nullptr, c.team_line) << c.viewer_role;
        EXPECT_EQ(fixture.host.find_by_text("Team and groups"), nullptr);
    }
}

TEST_F(StoreOverviewTest, InvitationsAndNewGroupsAreSentTrimmed) {
    render(store_record(database::StoreSetupStatus::active));
    auto const& invite = *fixture.host.find_by_role("textbox", "Member UUID");
    // A malformed id keeps the button disabled, while the padded one below is trimmed before it is
    // judged and sent.
    fixture.host.type(invite, "not a uuid");
    EXPECT_TRUE(fixture.button("Send invitation").attribute("disabled").has_value());
    fixture.host.type(invite, "  " + id_text(7) + "\t");
    fixture.click("Send invitation");
    EXPECT_EQ(fixture.host.find_by_role("textbox", "Member UUID")->value(), "");
    EXPECT_TRUE(posted(R"("content":{"type":"invite_provider_to_store_team","data":{"provider_user_id":")" +
                       id_text(7) + R"("}})"));

    auto const& name = *fixture.host.find_by_role("textbox", "Group name");
    EXPECT_EQ(name.attribute("maxlength"), "80");
    // Spaces alone trim to an empty name, which cannot be added.
    fixture.host.type(name, "   ");
    EXPECT_TRUE(fixture.button("Add").attribute("disabled").has_value());
    fixture.host.type(name, " Photo studio ");
    fixture.click("Add");
    EXPECT_TRUE(posted(R"("content":{"type":"create_store_group","data":{"name":"Photo studio"}})"));
    // The first post is the invitation: the group was added only after posted() had seen it
    // arrive. It goes to the store's own conversation, not to the account's.
    EXPECT_EQ(fixture.service->posts()[0].conversation_id, store_conversation);
    EXPECT_NE(posted_bodies(*fixture.service)[0].find(R"("id":")"), std::string::npos);
}

TEST_F(StoreOverviewTest, CustomGroupsAreRenamedAndDeletedMainOnesAreNot) {
    // The supervisor has the tools during team setup as well, not just once the store is active.
    render(store_record(database::StoreSetupStatus::configuring_team));
    EXPECT_NE(fixture.host.find_by_text("Main group · 1 members"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Custom group · 2 members"), nullptr);
    EXPECT_NE(fixture.host.find_by_role("button", "Configure allocations"), nullptr);             // main
    EXPECT_NE(fixture.host.find_by_role("button", "Configure members and allocations"), nullptr); // custom
    fixture.click("Rename");
    // The field is reached through the form's layout: it has to stay the first child of the
    // element that holds Cancel.
    auto const* rename = fixture.host.find_by_role("button", "Cancel")->parent()->children()[0];
    EXPECT_EQ(rename->value(), "Packaging");
    EXPECT_EQ(rename->attribute("maxlength"), "80");
    fixture.host.type(*rename, "  Boxes  ");
    fixture.click("Save");
    // Group 101 in the body shows that the rename reached the custom group, and the name goes out
    // without the spaces typed around it.
    EXPECT_TRUE(posted(R"("content":{"type":"rename_store_group","data":{"group_id":101,"name":"Boxes"}})"));
    EXPECT_EQ(fixture.host.find_by_role("button", "Cancel"), nullptr); // the rename form closed
    fixture.click("Delete");
    EXPECT_TRUE(posted(R"("content":{"type":"delete_store_group","data":{"group_id":101}})"));
    EXPECT_NE(fixture.host.find_by_text("Packaging"), nullptr); // until the service's answer is projected
}

TEST_F(StoreOverviewTest, ADoubleClickOnDeleteDeletesOneGroup) {
    // Gives the page a second custom group, and so a second Delete button for the stray click to
    // land on.
    fixture.store.add_group(102, store_id, group_json(102, "custom", "Photos"));
    render(store_record(database::StoreSetupStatus::active));
    // Searches again on each call, because the first click may render the page anew.
    auto deletes = [&] {
        std::vector<ui::DomNode const*> found;
        for (auto const* button : fixture.host.find_all("button"))
            if (button->text_content() == "Delete") found.push_back(button);
        return found;
    };
    ASSERT_EQ(deletes().size(), 2u);
    // The second click of the double click lands on the next card's Delete,
    // as when the first card has gone from under the pointer.
    fixture.host.click(*deletes()[0], 1);
    // The last argument is the click's place within the double click. The page has to act on 1 and
    // ignore 2, whichever button it lands on.
    fixture.host.click(*deletes()[1], 2);
    EXPECT_TRUE(posted(R"("content":{"type":"delete_store_group","data":{"group_id":101}})"));
    // A command sent afterwards marks the end of what the clicks sent. The
    // sends go out side by side, so either may reach the service first:
    // both are waited for before the deletions are counted.
    fixture.host.type(*fixture.host.find_by_role("textbox", "Group name"), "Kiln");
    fixture.click("Add");
    EXPECT_TRUE(posted(R"("content":{"type":"create_store_group","data":{"name":"Kiln"}})"));
    // Waiting for a body cannot show that another was not sent, so the deletions are counted once
    // both expected commands are in.
    auto const all = bodies();
    auto const deletions = std::ranges::count_if(all, [](auto const& body) {
        return body.find(R"("type":"delete_store_group")") != std::string::npos;
    });
    EXPECT_EQ(deletions, 1);
}

TEST_F(StoreOverviewTest, AllocationsAreSavedOnlyWhenTheyMakeOneHundredPercent) {
    render(store_record(database::StoreSetupStatus::active));
    fixture.click("Configure members and allocations");
    EXPECT_NE(fixture.host.find_by_text("Current total: 100.00% (must equal 100%)"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Member profile synchronizing"), nullptr);
    EXPECT_EQ(member_control("Ada", "number")->value(), "40.00");
    // User 4 is listed because it is on the team, but it has no share field until its box is
    // ticked.
    EXPECT_EQ(member_control("Member profile synchronizing", "number"), nullptr);

    auto tick = [&](std::string_view name) { fixture.host.click(*member_control(name, "checkbox")); };
    tick("Member profile synchronizing");
    ASSERT_NE(member_control("Member profile synchronizing", "number"), nullptr);
    // A newly ticked member starts at zero, so ticking alone does not change the total.
    EXPECT_EQ(member_control("Member profile synchronizing", "number")->value(), "0.00");
    // 33.333 is taken as 3333 hundredths of a percent, so the three shares make 9999, shown as
    // 99.99%. The test is exact, with no allowance for rounding: Save stays disabled until one
    // share becomes 33.34.
    for (auto [name, typed] : {std::pair{"Ada", "33.333"}, std::pair{"Olivia", "33.33"},
                               std::pair{"Member profile synchronizing", "33.33"}})
        fixture.host.type(*member_control(name, "number"), typed);
    auto const* total = fixture.host.find_by_text("Current total: 99.99% (must equal 100%)");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->has_class("text-red-600"));
    auto save_disabled = [&] {
        for (auto const* button : fixture.host.find_all("button"))
            if (button->text_content() == "Save") return button->attribute("disabled").has_value();
        return false;
    };
    EXPECT_TRUE(save_disabled());
    fixture.host.type(*member_control("Member profile synchronizing", "number"), "33.34");
    total = fixture.host.find_by_text("Current total: 100.00% (must equal 100%)");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->has_class("text-emerald-700"));
    // The third decimal typed above is gone now that the focus has moved to other fields.
    EXPECT_EQ(member_control("Ada", "number")->value(), "33.33");

    // Clearing a member takes its share out of the total.
    tick("Ada");
    // Olivia's 3333 and user 4's 3334 remain, which makes 6667.
    EXPECT_NE(fixture.host.find_by_text("Current total: 66.67% (must equal 100%)"), nullptr);
    tick("Ada");
    // A share is capped at 100%, so 150 counts as 10000, and 10000 + 6667 gives 166.67 rather than
    // 216.67.
    fixture.host.type(*member_control("Ada", "number"), "150");
    EXPECT_NE(fixture.host.find_by_text("Current total: 166.67% (must equal 100%)"), nullptr);
    fixture.host.type(*member_control("Ada", "number"), "33.33");
    EXPECT_FALSE(save_disabled());
    fixture.click("Save");
    // Members are sent in the order in which they were ticked. The group began as 3, 1; user 4 was
    // added, then Ada (3) was cleared and ticked again and so moved to the end: 1, 4, 3.
    EXPECT_TRUE(posted(R"("content":{"type":"set_store_group_members","data":{"group_id":101,"members":[)" +
                       share(1, 3333) + "," + share(4, 3334) + "," + share(3, 3333) + "]}}"));
    EXPECT_EQ(fixture.host.find_by_text("Member profile synchronizing"), nullptr); // the editor closed
}

TEST_F(StoreOverviewTest, ASharesTextStaysAsTypedWhileTheFieldHasFocus) {
    // Has the page handle the text key by key, which would expose a field that is rewritten
    // between two keys.
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render(store_record(database::StoreSetupStatus::active));
    fixture.click("Configure members and allocations");
    auto field_of = [&](std::string_view name) { return member_control(name, "number"); };
    auto shows_total = [&](std::string_view total) {
        return fixture.host.find_by_text("Current total: " + std::string(total) + "% (must equal 100%)") !=
               nullptr;
    };
    EXPECT_EQ(field_of("Ada")->value(), "40.00");

    // Each key counts at once; the field keeps the keys until it is left.
    fixture.host.type(*field_of("Ada"), "25");
    EXPECT_EQ(field_of("Ada")->value(), "25");
    EXPECT_TRUE(shows_total("85.00")) << fixture.html();
    // Typing here takes the focus from Ada's field, and that is when her "25" becomes "25.00". The
    // total is now 25 + 50.
    fixture.host.type(*field_of("Olivia"), "50");
    EXPECT_EQ(field_of("Olivia")->value(), "50");
    EXPECT_EQ(field_of("Ada")->value(), "25.00") << "left for another field";
    EXPECT_TRUE(shows_total("75.00"));
    fixture.host.click(*member_control("Member profile synchronizing", "checkbox"));
    EXPECT_EQ(field_of("Member profile synchronizing")->value(), "0.00");
    // Adds to the 75.00 of the other two, hence the 108.33 below.
    fixture.host.type(*field_of("Member profile synchronizing"), "33.33");
    EXPECT_EQ(field_of("Member profile synchronizing")->value(), "33.33");
    EXPECT_TRUE(shows_total("108.33"));
    // The trailing zero stays visible although the share is already 1667; with 5000 and 3333 that
    // makes exactly 10000.
    fixture.host.type(*field_of("Ada"), "16.670");
    EXPECT_EQ(field_of("Ada")->value(), "16.670");
    EXPECT_TRUE(shows_total("100.00"));
    // Losing the focus to nothing formats the text just as moving to another field does.
    fixture.host.blur();
    EXPECT_EQ(field_of("Ada")->value(), "16.67");
    fixture.click("Save");
    // Nobody was cleared this time, so the group's order 3, 1 is kept, with user 4 added at the
    // end.
    EXPECT_TRUE(posted(R"("content":{"type":"set_store_group_members","data":{"group_id":101,"members":[)" +
                       share(3, 1667) + "," + share(1, 5000) + "," + share(4, 3333) + "]}}"));
}

TEST_F(StoreOverviewTest, TheMainGroupsMembershipIsFixed) {
    render(store_record(database::StoreSetupStatus::active));
    fixture.click("Configure allocations");
    // Olivia is on the team but not in the main group, so she is listed with an empty box that
    // cannot be changed.
    auto const* box = member_control("Olivia", "checkbox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->attribute("disabled").has_value());
    // A click on the disabled box has to do nothing: no share field appears, and the total is
    // still Ada's 100%.
    fixture.host.click(*box);
    EXPECT_EQ(member_control("Olivia", "number"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Current total: 100.00% (must equal 100%)"), nullptr);
}

TEST_F(StoreOverviewTest, TheLoaderFollowsMembersGroupsAndCategoriesAndKeepsDataOnFailure) {
    render(store_record(database::StoreSetupStatus::active));
    // Topics it does not follow do not reload it.
    fixture.store.add_group(102, store_id, group_json(102, "custom", "Shipping desk"));
    fixture.publish({database::ProjectionTopic::Stores, database::ProjectionTopic::Conversations});
    EXPECT_TRUE(fixture.stays_false([&] { return fixture.host.find_by_text("Shipping desk") != nullptr; }));
    // The topic names categories, yet the new group appears: one followed topic reloads everything
    // the page shows.
    fixture.publish({database::ProjectionTopic::ProductCategories});
    ASSERT_TRUE(fixture.wait_for_text("Shipping desk"));

    // One group that does not read fails the pass: nothing changes.
    fixture.store.add_member(store_conversation, 6, profile_json("Newcomer"), metadata("team_member"));
    fixture.store.add_group(103, store_id, R"({"id":103})");
    fixture.publish({database::ProjectionTopic::ConversationMembers});
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_TRUE(fixture.toasts->messages()[0].starts_with("Unable to load the store overview: "))
        << fixture.toasts->messages()[0];
    // The editor lists the whole team, so this is where the newcomer would show had the failed
    // pass been applied in part. "Shipping desk" below shows that the earlier data is still there.
    fixture.click("Configure members and allocations");
    EXPECT_EQ(fixture.host.find_by_text("Newcomer"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Shipping desk"), nullptr);
}

} // namespace
