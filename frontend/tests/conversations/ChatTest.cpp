// The conversation chat: loading, header, read marker, the footer's prompts
// and composer, and what its controls send.

#include "ChatFixture.h"
#include "workspace/PostGate.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

namespace subject = domain::conversation_subject;
namespace prompt = domain::conversation_interaction;
namespace kind = domain::message_content;

// GoogleTest builds a new object for each test, so stores, posts and toasts do not carry over from
// one test to the next.
class ChatTest : public ::testing::Test, protected ChatFixture {
  protected:
    // Writes the row without announcing it; an open chat learns of it through a later publish. The
    // message number is 100 + inbox, so inbox 5 becomes message 105, clear of the ids from 50 to
    // 61 that the prompts use.
    void add_text(int inbox, std::string text, int author = 9) {
        fixture.store.add_message(
            message(chat_id, kind::ConversationTextSent{std::move(text)}, author, 100 + inbox, inbox));
    }
    bool shows(std::string_view text) const { return fixture.host.find_by_text(text) != nullptr; }
    ui::DomNode const* footer() const { return fixture.host.find("footer"); }
    std::vector<std::string> footer_buttons() const {
        std::vector<std::string> labels;
        // The send button has no text of its own and appears in this list as an empty string.
        for (auto const* button : fixture.host.find_all("footer button"))
            labels.push_back(button->text_content());
        return labels;
    }
};

TEST_F(ChatTest, LoadsTheConversationMarksItReadAndFollowsNewMessages) {
    join("owner");
    fixture.store.add_member(chat_id, 9, profile_json("Dana Reyes"), membership("supervisor"));
    fixture.store.add_member(chat_id, 11, std::nullopt, membership("team_member", R"(["read"])"));
    add_text(5, "Hello there");
    // Written by the viewer, yet the read mark moves to it as well: the mark follows the newest
    // message, whoever wrote it.
    add_text(6, "Second note", viewer);
    {
        // Keeps the load from finishing while the loading text is checked. The block has to end
        // before the waits below, which need the database again.
        auto const before_the_first_load = fixture.hold_database();
        open(summary(subject::StoreConfig{42}));
        EXPECT_TRUE(shows("Loading messages…"));
    }
    ASSERT_TRUE(fixture.wait_for_text("Second note"));
    EXPECT_TRUE(shows("Store configuration conversation #42"));
    // User 11 has no profile yet but is counted like the others.
    EXPECT_TRUE(shows("3 members"));
    EXPECT_TRUE(shows("Dana Reyes · Operations manager · 10:00"));
    // A row reads as conversation, then inbox position: 7|6 says conversation 7 is read up to the
    // note at position 6.
    ASSERT_TRUE(fixture.wait(
        [&] { return fixture.store.rows(Table::read_state) == std::vector<std::string>{"7|6"}; }));

    fixture.click("Members");
    EXPECT_TRUE(shows("Current members"));
    EXPECT_TRUE(shows("Owner · Can send messages"));
    EXPECT_TRUE(shows("Member profile synchronizing"));
    EXPECT_TRUE(shows("Team member · Read-only"));
    auto const avatars = fixture.host.find_all("div.rounded-full.bg-emerald-100");
    ASSERT_EQ(avatars.size(), 3u);
    EXPECT_EQ(avatars[0]->text_content(), "M");                   // Mia, user 3
    EXPECT_EQ(avatars[2]->text_content(), "M");                   // no profile
    fixture.host.click(*fixture.host.find("section section h3")); // inside the panel: stays
    EXPECT_TRUE(shows("Current members"));
    fixture.host.click(*fixture.host.find("button[title=Close]"));
    EXPECT_FALSE(shows("Current members"));

    // The read marker's own change is not followed; new messages are.
    fixture.publish({database::ProjectionTopic::Conversations});
    // The note is in the store before anything is checked, so a reload set off by the
    // Conversations topic would have shown it.
    add_text(8, "Third note");
    EXPECT_TRUE(fixture.stays_false([&] { return shows("Third note"); }));
    fixture.publish({database::ProjectionTopic::Messages});
    ASSERT_TRUE(fixture.wait_for_text("Third note"));
    ASSERT_TRUE(fixture.wait(
        [&] { return fixture.store.rows(Table::read_state) == std::vector<std::string>{"7|8"}; }));
}

TEST_F(ChatTest, AFailedLoadKeepsWhatWasShownAndSaysWhy) {
    join("owner");
    open_loaded(summary(subject::StoreConfig{42}));
    EXPECT_TRUE(shows("No messages yet"));
    EXPECT_TRUE(shows("1 members"));
    add_text(5, "Kept");
    fixture.publish({database::ProjectionTopic::Messages});
    ASSERT_TRUE(fixture.wait_for_text("Kept"));
    // Waiting for the mark lets the successful load finish completely before the unreadable row is
    // added.
    ASSERT_TRUE(fixture.wait(
        [&] { return fixture.store.rows(Table::read_state) == std::vector<std::string>{"7|5"}; }));

    // The next load meets this row and fails as a whole. What an earlier load put on screen has to
    // stay, with a toast giving the reason.
    fixture.store.add_unreadable_message(6);
    fixture.publish({database::ProjectionTopic::ConversationMembers});
    ASSERT_TRUE(fixture.wait_for_toast("Unable to load the conversation: "));
    EXPECT_TRUE(shows("Kept"));
}

// Another process holds the file's write lock past the busy time-out: the
// messages are shown as soon as they are read, before the read mark has
// met the lock, and a mark that failed is written at the next change the
// chat hears of, even one of another conversation.
class LockedChatTest : public ChatTest {
  protected:
    // The rows are written before the lock is taken, since the fixture's own writes would meet it
    // too. BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write,
    // and still lets other connections read.
    void SetUp() override {
        join("owner");
        add_text(5, "First note");
        ok(holder.execute_script("BEGIN IMMEDIATE"));
    }
    // A test may have ended the transaction itself, so the rollback applies only to one still
    // open.
    void TearDown() override { (void)holder.rollback_if_active(); }

    std::vector<std::string> read_state() { return fixture.store.rows(Table::read_state); }
    static constexpr char const* mark_failed = "Unable to update the conversation read status: ";

    // A second connection to the same file plays the other process, as SQLite locks work between
    // connections. It is made after the base class has its store and closed before that store
    // goes.
    sqlite::Connection holder = ok(sqlite::Connection::open(fixture.store.path()));
};

TEST_F(LockedChatTest, TheMessagesShowBeforeTheReadMarkMeetsTheLock) {
    open(summary(subject::StoreConfig{42}));
    ASSERT_TRUE(fixture.wait([&] { return shows("First note") && !shows("Loading messages…"); }));
    // The failure toast can come only once the busy time-out has run out. Seeing the message
    // without it shows that the mark was still waiting when the messages appeared.
    EXPECT_FALSE(fixture.has_toast(mark_failed)) << "the chat waited for the read mark";
    EXPECT_TRUE(read_state().empty());
}

TEST_F(LockedChatTest, AReadMarkThatFailedIsWrittenAtTheNextChange) {
    open(summary(subject::StoreConfig{42}));
    // The limit leaves room for the busy time-out to pass before the toast is due.
    ASSERT_TRUE(fixture.wait([&] { return fixture.has_toast(mark_failed); }, std::chrono::seconds(30)));
    EXPECT_EQ(fixture.toasts->messages(),
              std::vector<std::string>{std::string(mark_failed) + "database is locked"});
    // The transaction wrote nothing; committing it simply gives up the lock so that the next
    // attempt can succeed.
    ok(holder.execute_script("COMMIT"));

    // This message belongs to conversation 8 at position 20, yet the mark that follows is 7|5: the
    // retry writes the position the chat itself had reached, not that of the message that set it
    // off.
    fixture.store.add_message(message(8, kind::ConversationTextSent{"Elsewhere"}, 9, 300, 20));
    fixture.publish({database::ProjectionTopic::Messages});
    ASSERT_TRUE(fixture.wait([&] { return read_state() == std::vector<std::string>{"7|5"}; }));
    // Still the one toast from the first attempt, so the second attempt did not fail as well.
    EXPECT_EQ(fixture.toasts->messages().size(), 1u);
}

// A synchronisation announces every page it stores: the chat reads its
// conversation again only when a row of it came, its members alone when
// only members changed.
TEST_F(ChatTest, OnlyItsOwnConversationsRowsReadItAgain) {
    join("owner");
    add_text(5, "First note");
    open_loaded(summary(subject::StoreConfig{42}));
    auto const read_state = [&] { return fixture.store.rows(Table::read_state); };
    ASSERT_TRUE(fixture.wait([&] { return read_state() == std::vector<std::string>{"7|5"}; }));
    // A full read of the conversation writes its mark again, so an empty table serves below as
    // proof that no such read took place.
    ASSERT_TRUE(fixture.store.connection().execute("DELETE FROM conversation_read_state"));

    fixture.store.add_message(message(8, kind::ConversationTextSent{"Elsewhere"}, 9, 300, 20));
    fixture.publish({database::ProjectionTopic::Messages});
    EXPECT_TRUE(fixture.stays_false([&] { return !read_state().empty(); }));

    // The new count arrives while the mark stays absent, which shows that the members were read
    // without the messages, although the Messages topic was announced too.
    fixture.store.add_member(chat_id, 9, profile_json("Dana Reyes"), membership("supervisor"));
    fixture.publish({database::ProjectionTopic::Messages, database::ProjectionTopic::ConversationMembers});
    ASSERT_TRUE(fixture.wait_for_text("2 members"));
    EXPECT_TRUE(read_state().empty());

    // Position 21 follows the 20 given to the other conversation's message, as a later arrival
    // would.
    add_text(21, "Second note");
    fixture.publish({database::ProjectionTopic::Messages});
    ASSERT_TRUE(fixture.wait_for_text("Second note"));
    ASSERT_TRUE(fixture.wait([&] { return read_state() == std::vector<std::string>{"7|21"}; }));
}

TEST_F(ChatTest, AClosedConversationIsReadOnlyWhateverItsPrompts) {
    join("owner");
    add_text(5, "Old news");
    // The owner has write scope and an open prompt, each of which would otherwise bring up a
    // footer; being closed outweighs both.
    open_loaded(summary(subject::StoreConfig{42}, {prompt::StoreActivation{}}, true));
    EXPECT_TRUE(shows("Conversation closed · History is read-only"));
    EXPECT_TRUE(fixture.host.find("section")->has_class("bg-stone-100"));
    EXPECT_EQ(footer(), nullptr);
    EXPECT_TRUE(shows("Old news"));
    fixture.click("Members");
    EXPECT_TRUE(shows("Current members"));
}

TEST_F(ChatTest, TheTitleNamesTheManagersViewOfASetUpConversation) {
    struct Case {
        domain::ConversationSubject subject;
        char const* role;
        char const* title;
    };
    // The title depends on role as well as subject: BuildStore 5 reads as an invitation to a
    // prospective manager and as a setup conversation to the owner. A provider contact has no
    // store to name, so its title is the contact's name.
    std::vector<Case> const cases = {
        {subject::BuildStore{5}, "prospective_supervisor", "Operations manager invitation for store #5"},
        {subject::BuildStore{5}, "owner", "Store setup conversation #5"},
        {subject::StoreConfig{6}, "supervisor", "Store #6 · Operations manager"},
        {subject::ProviderContact{}, "contact", "Lena Park"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.title);
        // The previous case's membership is removed before join adds the next, so that just one
        // role is in force. The 7 in the statement is chat_id.
        ok(fixture.store.connection().execute(
            "DELETE FROM conversation_member_projection WHERE conversation_id = 7"));
        join(c.role);
        // Hiding the chat first makes each case start from a fresh load, not from the role and
        // title already on screen.
        chat.hide();
        // The contact lists conversation 7, which is how the chat finds a name for the last case;
        // the store subjects ignore it.
        open_loaded(summary(c.subject), {{id(20), profile("Lena Park"), {7}}});
        EXPECT_EQ(fixture.host.find("h2")->text_content(), c.title);
    }
}

TEST_F(ChatTest, TheFooterOffersWhatTheViewersActionsAllow) {
    struct Case {
        char const* name;
        char const* role;
        char const* scope;
        domain::ConversationSubject subject;
        std::vector<domain::ConversationInteraction> prompts;
        std::vector<std::string> buttons; // in the footer, the send button last when the composer shows
        bool composer;
    };
    // The cases vary one influence at a time. A supervisor gets the activation button but not the
    // manager selection, which the owner does get. The user's own conversation offers its prompt
    // without a composer. With read scope alone, even an open confirmation gives no button.
    std::vector<Case> const cases = {
        {"owner with categories and agreement",
         "owner",
         R"(["read","write"])",
         subject::BuildStore{5},
         {prompt::StoreCategoryConfirmation{id(50)}, prompt::StoreServiceAgreement{id(51), id(9)}},
         {"Confirm product categories", "Return agreement", "Accept service agreement", ""},
         true},
        {"prospective manager",
         "prospective_supervisor",
         R"(["read","write"])",
         subject::BuildStore{5},
         {prompt::SelectedOperationsManager{id(viewer)}},
         {"Submit service agreement", ""},
         true},
        {"two invitations",
         "contact",
         R"(["read","write"])",
         subject::ProviderContact{},
         {prompt::StoreTeamInvitation{id(60), 5, id(viewer)},
          prompt::StoreTeamInvitation{id(61), 8, id(viewer)}},
         {"Respond to store #5 invitation", "Respond to store #8 invitation", ""},
         true},
        {"supervisor",
         "supervisor",
         R"(["read","write"])",
         subject::StoreConfig{5},
         {prompt::StoreActivation{}, prompt::OperationsManagerSelection{id(52), {}}},
         {"Activate store", ""},
         true},
        {"owner picks a manager in the user's own conversation",
         "owner",
         R"(["read","write"])",
         subject::UserConfig{},
         {prompt::OperationsManagerSelection{id(52), {}}},
         {"Select operations manager"},
         false},
        {"read scope only",
         "owner",
         R"(["read"])",
         subject::BuildStore{5},
         {prompt::StoreCategoryConfirmation{id(50)}},
         {},
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ok(fixture.store.connection().execute(
            "DELETE FROM conversation_member_projection WHERE conversation_id = 7"));
        join(c.role, c.scope);
        chat.hide();
        open_loaded(summary(c.subject, c.prompts));
        EXPECT_EQ(footer_buttons(), c.buttons);
        EXPECT_EQ(fixture.host.find("footer textarea") != nullptr, c.composer);
        // With nothing to offer the footer is left out entirely, not drawn as an empty bar.
        if (c.buttons.empty()) {
            EXPECT_EQ(footer(), nullptr);
        }
    }
}

TEST_F(ChatTest, TheComposerSendsTrimmedTextAndRetriesUnderTheSameId) {
    join("owner");
    open_loaded(summary(subject::StoreDefault{5}));
    auto const& send = fixture.button("Send");
    EXPECT_TRUE(send.attribute("disabled").has_value());
    fixture.host.type(*fixture.host.find("textarea"), " \n ");
    // Looked up again because typing renders the form anew, and an earlier reference may no longer
    // be the button on screen.
    EXPECT_TRUE(fixture.button("Send").attribute("disabled").has_value());
    // Submitting the form directly goes round the disabled button, as the Enter key can in a
    // browser, so the submit handler has to refuse blank text too.
    fixture.host.submit(*fixture.host.find("footer form"));
    EXPECT_TRUE(fixture.stays_false([&] { return !posts().empty(); }));

    fixture.host.type(*fixture.host.find("textarea"), "  Shipping update \n");
    refuse_next_post("Conversation is busy");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages(), std::vector<std::string>{"Conversation is busy"});
    // After a refusal the box keeps the text exactly as typed, blanks included; the trimming
    // applies to what is sent.
    EXPECT_EQ(fixture.host.find("textarea")->value(), "  Shipping update \n");
    // The button stays disabled while a send is under way, and a click before it is enabled again
    // would be lost.
    ASSERT_TRUE(fixture.wait([&] { return !fixture.button("Send").attribute("disabled"); }));

    fixture.click("Send");
    ASSERT_TRUE(wait_for_posts(2));
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("textarea")->value().empty(); }));
    auto const bodies = posts();
    // The refused message may be sent twice without being stored twice, because both attempts
    // carry one id. id_of cuts it from a fixed place in the body, so it relies on the id coming
    // first there.
    EXPECT_EQ(id_of(bodies[0]), id_of(bodies[1]));
    EXPECT_NE(
        bodies[1].find(R"("content":{"type":"send_conversation_text","data":{"text":"Shipping update"}})"),
        std::string::npos)
        << bodies[1];

    fixture.host.type(*fixture.host.find("textarea"), "Next");
    fixture.click("Send");
    ASSERT_TRUE(wait_for_posts(3));
    // A send that succeeded uses up its id, so the next message gets another.
    EXPECT_NE(id_of(posts()[2]), id_of(bodies[1]));
}

TEST_F(ChatTest, TextTypedWhileAMessageIsOnItsWayStays) {
    join("owner");
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    open_loaded(summary(subject::StoreDefault{5}));
    // Holds the first post at the service, so that the box can be edited between the click and the
    // reply.
    PostGate gate(*fixture.service, fixture.host);
    fixture.host.type(*fixture.host.find("textarea"), "Shipping update");
    fixture.click("Send");
    // The first body has reached the service before the text changes, so the edit cannot slip into
    // it.
    ASSERT_TRUE(wait_for_posts(1));
    fixture.host.type(*fixture.host.find("textarea"), "Shipping update, part two");
    gate.release();
    ASSERT_TRUE(fixture.wait([&] { return !fixture.button("Send").attribute("disabled"); }));
    EXPECT_TRUE(fixture.toasts->messages().empty()) << "the send succeeded";
    // Success clears the box only if it still holds what was sent. Here it has grown since, and
    // clearing it would lose the new words.
    EXPECT_EQ(fixture.host.find("textarea")->value(), "Shipping update, part two");
    fixture.click("Send");
    ASSERT_TRUE(wait_for_posts(2));
    EXPECT_NE(
        posts()[1].find(R"({"type":"send_conversation_text","data":{"text":"Shipping update, part two"}})"),
        std::string::npos)
        << posts()[1];
    EXPECT_NE(id_of(posts()[1]), id_of(posts()[0]));
}

TEST_F(ChatTest, OnlyTheSameTextOrAnswerIsSentAgainUnderItsId) {
    join("contact");
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    open_loaded(summary(subject::ProviderContact{}, {prompt::StoreTeamInvitation{id(60), 5, id(viewer)},
                                                     prompt::StoreTeamInvitation{id(61), 6, id(viewer)}}));
    // Every post is refused: each may still have reached the service, which
    // drops a second message under the same id as a repeat.
    fixture.service->set_fault(chat_path, test_support::Fault::error_response(409, "conflict", "Try again"));
    // Counts the posts of both helpers together, because wait_for_posts expects a running total.
    std::size_t sent = 0;
    auto send_text = [&](std::string text) {
        fixture.host.type(*fixture.host.find("textarea"), std::move(text));
        fixture.click("Send");
        ASSERT_TRUE(wait_for_posts(++sent));
        // The next step may begin only when the refusal is back and the button works again.
        ASSERT_TRUE(fixture.wait([&] { return !fixture.button("Send").attribute("disabled"); }));
    };
    // Each answer opens the dialog afresh and leaves it afterwards, so a repeated id has to
    // outlive the dialog being closed.
    auto answer = [&](std::string_view invitation, std::string_view choice) {
        fixture.click("Respond to store #" + std::string(invitation) + " invitation");
        fixture.click(choice);
        ASSERT_TRUE(wait_for_posts(++sent));
        // The dialog can be left once the refusal is back.
        ASSERT_TRUE(fixture.wait([&] { return !fixture.button("Decide later").attribute("disabled"); }));
        fixture.click("Decide later");
    };
    send_text("Hello");
    send_text("Hello");
    send_text("Hello again");
    answer("5", "Accept");
    answer("5", "Accept");
    answer("5", "Decline");
    answer("6", "Decline");
    // Bodies 0 to 2 are the texts. Bodies 3 to 5 are accept, accept and decline for store 5, and
    // body 6 is the decline for store 6. Bodies 5 and 6 give the same choice, so their ids differ
    // because of the invitation alone.
    auto const bodies = posts();
    ASSERT_EQ(bodies.size(), 7u);
    EXPECT_EQ(id_of(bodies[1]), id_of(bodies[0])) << "the same text";
    EXPECT_NE(id_of(bodies[2]), id_of(bodies[0])) << "an edited text";
    EXPECT_EQ(id_of(bodies[4]), id_of(bodies[3])) << "the same answer";
    EXPECT_NE(id_of(bodies[5]), id_of(bodies[3])) << "the other answer";
    EXPECT_NE(id_of(bodies[6]), id_of(bodies[5])) << "another invitation";
    EXPECT_NE(bodies[6].find(R"("invitation_message_id":")" + id_text(61) + R"(","accept":false)"),
              std::string::npos);
}

// The typed 12.5 and 199.99 are sent as 1250 basis points and 19999 cents.
TEST_F(ChatTest, TheAgreementFormConvertsItsFieldsAndKeepsThem) {
    join("prospective_supervisor");
    open_loaded(summary(subject::BuildStore{5}, {prompt::SelectedOperationsManager{id(viewer)}}));
    fixture.click("Submit service agreement");
    auto fields = fixture.host.find_all("form input");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->value(), "20");
    EXPECT_EQ(fields[1]->value(), "0");
    fixture.host.type(*fields[0], "12.5");
    // The fields are searched for again, since typing in the first one rendered the form and may
    // have replaced the nodes.
    fixture.host.type(*fixture.host.find_all("form input")[1], "199.99");
    fixture.host.type(*fixture.host.find("form.shadow-xl textarea"),
                      "Listings, support and ads"); // not the composer
    fixture.click("Submit");
    // The footer's button carries the same words as the form's title, so the text alone cannot
    // tell whether the form is open; the heading can.
    EXPECT_FALSE(shows("Submit service agreement") && fixture.host.find("form h3"));
    ASSERT_TRUE(wait_for_posts(1));
    EXPECT_NE(
        posts()[0].find(
            R"({"type":"propose_store_service_agreement","data":{"agreement":{"team_revenue_share_bps":1250,"monthly_fee_minor":19999,"summary":"Listings, support and ads"}}})"),
        std::string::npos)
        << posts()[0];

    fixture.click("Submit service agreement");
    // Reopening the form shows the values that were submitted, not the starting 20 and 0.
    EXPECT_EQ(fixture.host.find_all("form input")[0]->value(), "12.5");
    fixture.host.click(*fixture.host.find("form h3")); // inside the form: stays
    fixture.click("Cancel");
    EXPECT_EQ(fixture.host.find("form h3"), nullptr);
}

TEST_F(ChatTest, AnInvitationAnswerKeepsItsIdUntilItIsAccepted) {
    join("contact");
    open_loaded(summary(subject::ProviderContact{}, {prompt::StoreTeamInvitation{id(60), 5, id(viewer)}}));
    fixture.click("Respond to store #5 invitation");
    EXPECT_TRUE(shows("Do you want to join the team for store #5?"));
    // Leaving the dialog posts nothing, which the count of two bodies further down confirms.
    fixture.click("Decide later");
    EXPECT_FALSE(shows("Respond to store invitation"));

    fixture.click("Respond to store #5 invitation");
    refuse_next_post("Invitation expired");
    fixture.click("Accept");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages(), std::vector<std::string>{"Invitation expired"});
    // A refusal keeps the dialog open, so the viewer can try again from where they were.
    EXPECT_TRUE(shows("Respond to store invitation"));
    fixture.click("Accept");
    ASSERT_TRUE(fixture.wait([&] { return !shows("Respond to store invitation"); }));
    auto const bodies = posts();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(id_of(bodies[0]), id_of(bodies[1]));
    EXPECT_NE(
        bodies[1].find(R"({"type":"respond_to_store_team_invitation","data":{"invitation_message_id":")" +
                       id_text(60) + R"(","accept":true}})"),
        std::string::npos);

    // The summary has not been replaced, so the invitation is still offered after its acceptance.
    // The earlier answer went through, and this one therefore starts with a new id.
    fixture.click("Respond to store #5 invitation");
    fixture.click("Decline");
    ASSERT_TRUE(wait_for_posts(3));
    EXPECT_NE(id_of(posts()[2]), id_of(bodies[1]));
    EXPECT_NE(posts()[2].find(R"("accept":false)"), std::string::npos);
}

TEST_F(ChatTest, NeitherDecideLaterNorEscapeLeavesAnAnswerOnItsWay) {
    join("contact");
    open_loaded(summary(subject::ProviderContact{}, {prompt::StoreTeamInvitation{id(60), 5, id(viewer)}}));
    // The request reaches the service, but its reply waits until open is called below, which keeps
    // the answer under way for as long as the checks need.
    auto const reply = fixture.hold_next_reply(chat_path);
    fixture.click("Respond to store #5 invitation");
    fixture.click("Accept");
    ASSERT_TRUE(reply->wait_for_arrivals(1));
    EXPECT_TRUE(fixture.button("Decide later").attribute("disabled").has_value());
    // Both ways out are tried while the answer is pending. If either closed the dialog, a refusal
    // arriving later would have no dialog to return to.
    fixture.click("Decide later");
    fixture.host.press("Escape");
    EXPECT_TRUE(shows("Respond to store invitation"));
    reply->open();
    ASSERT_TRUE(fixture.wait([&] { return !shows("Respond to store invitation"); }));
    EXPECT_TRUE(fixture.toasts->messages().empty());
}

// A client whose requests give up soon, so that a reply held at the
// service comes too late.
class ChatTimeOutTest : public ::testing::Test, protected ChatFixture {
  protected:
    // Two seconds keep the wait for a time-out short while leaving the first load and the posts
    // time to finish.
    ChatTimeOutTest() : ChatFixture(std::chrono::seconds(2)) {}
    bool asking() const { return fixture.host.find_by_text("Respond to store invitation") != nullptr; }
};

TEST_F(ChatTimeOutTest, AReplyTooLateForAnAnswerTheChatShowsAsksForNoSecondAnswer) {
    join("contact");
    auto const both =
        summary(subject::ProviderContact{}, {prompt::StoreTeamInvitation{id(60), 5, id(viewer)},
                                             prompt::StoreTeamInvitation{id(61), 6, id(viewer)}});
    open_loaded(both);
    auto const reply = fixture.hold_next_reply(chat_path);
    fixture.click("Respond to store #5 invitation");
    fixture.click("Accept");
    // The service applies the answer and the chat shows it, while its
    // reply is held past the request's time-out.
    auto answered = both;
    // Takes out the invitation for store 5, the first in the list, and leaves the one for store 6.
    answered.context.active_interactions.erase(answered.context.active_interactions.begin());
    // The chat is not hidden first: it has to take the new summary while its own request is still
    // waiting.
    open(answered);
    EXPECT_FALSE(asking()) << "the chat shows the outcome instead";
    ASSERT_TRUE(reply->wait_for_arrivals(1));
    // Another invitation's dialog can be left once the first answer's
    // request has given up.
    fixture.click("Respond to store #6 invitation");
    // The pending answer also blocks leaving this other dialog. The button comes back when the
    // two-second limit ends the first request, though the reply is still held.
    ASSERT_TRUE(fixture.wait([&] { return !fixture.button("Decide later").attribute("disabled"); }));
    // GoogleTest evaluates the streamed part only on failure, so the first toast is not read when
    // there are none.
    EXPECT_TRUE(fixture.toasts->messages().empty()) << fixture.toasts->messages()[0];
    fixture.click("Decide later");
    EXPECT_FALSE(asking());
    // Lets the held reply go, so that the service is not left waiting when the fixture is taken
    // down.
    reply->open();
}

TEST_F(ChatTimeOutTest, ALateReplyToAnAnswerStillOfferedSaysSo) {
    join("contact");
    open_loaded(summary(subject::ProviderContact{}, {prompt::StoreTeamInvitation{id(60), 5, id(viewer)}}));
    auto const reply = fixture.hold_next_reply(chat_path);
    fixture.click("Respond to store #5 invitation");
    fixture.click("Accept");
    // The invitation is still in the summary here, so the chat cannot know whether the answer
    // arrived. It reports the time-out and leaves the question open.
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages(), std::vector<std::string>{"The request timed out. Try again."});
    EXPECT_TRUE(asking());
    reply->open();
}

TEST_F(ChatTest, TheCatalogConfirmsTheCategoriesInTickingOrder) {
    join("owner");
    for (auto [number, name] : {std::pair{2, "Kitchen"}, std::pair{5, "Garden"}, std::pair{9, "Toys"}})
        fixture.store.add_category(number, category_json(number, name));
    fixture.store.add_category(11, category_json(11, "Retired", false));
    // The message number 50 matches the id in the prompt below, which is what ties the
    // confirmation to this catalog.
    fixture.store.add_message(message(chat_id, kind::StoreCategoryCatalogPresented{}, std::nullopt, 50, 5));
    open_loaded(summary(subject::BuildStore{5}, {prompt::StoreCategoryConfirmation{id(50)}}));
    // The card is one button whose name is its texts run together, hence no blank between title,
    // description and call to open.
    fixture.click("Product category catalogReview platform product categories, their scope, and "
                  "descriptions.Click to open");
    // Four categories are stored, but the inactive one is left out of the catalog.
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_all("label input").size() == 3u; }));
    EXPECT_FALSE(shows("Retired"));
    EXPECT_TRUE(fixture.button("Confirm selected categories").attribute("disabled").has_value());

    // The name sits two levels below its label, and the label's first child is the checkbox.
    auto tick = [&](std::string_view name) {
        auto const* label = fixture.host.find_by_text(name)->parent()->parent();
        fixture.host.click(*label->children()[0]);
    };
    // Garden, Kitchen and Toys give 5, 2, 9. Clearing Kitchen leaves 5, 9, and ticking it again
    // puts it last, so the post carries [5,9,2] and not the order of the list.
    tick("Garden");
    tick("Kitchen");
    tick("Toys");
    tick("Kitchen");
    tick("Kitchen");
    EXPECT_TRUE(fixture.host.find_by_text("Garden")->parent()->parent()->has_class("border-emerald-700"));
    fixture.click("Confirm selected categories");
    EXPECT_FALSE(shows("Product category catalog") && fixture.host.find("section section header"));
    ASSERT_TRUE(wait_for_posts(1));
    EXPECT_NE(posts()[0].find(R"({"type":"confirm_store_categories","data":{"catalog_message_id":")" +
                              id_text(50) + R"(","category_ids":[5,9,2]}})"),
              std::string::npos)
        << posts()[0];
}

TEST_F(ChatTest, WithoutTheConfirmationTheCatalogIsOnlyToRead) {
    join("team_member");
    fixture.store.add_category(2, category_json(2, "Kitchen"));
    fixture.store.add_message(message(chat_id, kind::StoreCategoryCatalogPresented{}, std::nullopt, 50, 5));
    // No confirmation prompt is passed, so the same catalog message opens without a way to answer
    // it.
    open_loaded(summary(subject::StoreDefault{5}));
    fixture.host.click(*fixture.host.find_by_text("Click to open")->parent());
    ASSERT_TRUE(fixture.wait_for_text("Kitchen"));
    EXPECT_EQ(fixture.host.find_by_role("button", "Confirm selected categories"), nullptr);
    auto const* box = fixture.host.find("label input");
    // Without a change listener a click cannot tick the box, so the list really is just for
    // reading.
    EXPECT_FALSE(box->listener("change").has_value());
    fixture.click("Close");
    EXPECT_FALSE(shows("Kitchen"));
}

TEST_F(ChatTest, WhenTheConfirmationGoesTheOpenCatalogsBoxesLoseTheirTicks) {
    join("owner");
    fixture.store.add_category(2, category_json(2, "Kitchen"));
    fixture.store.add_category(5, category_json(5, "Garden"));
    fixture.store.add_message(message(chat_id, kind::StoreCategoryCatalogPresented{}, std::nullopt, 50, 5));
    open_loaded(summary(subject::BuildStore{5}, {prompt::StoreCategoryConfirmation{id(50)}}));
    fixture.click("Product category catalogReview platform product categories, their scope, and "
                  "descriptions.Click to open");
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_all("label input").size() == 2u; }));
    // Finds the box anew on each call, because the second open renders the catalog again under the
    // test.
    auto box = [&](std::string_view name) {
        return fixture.host.find_by_text(name)->parent()->parent()->children()[0];
    };
    fixture.host.click(*box("Garden"));
    ASSERT_TRUE(box("Garden")->checked());

    open(summary(subject::BuildStore{5})); // the confirmation left the viewer's actions
    EXPECT_EQ(fixture.host.find_by_role("button", "Confirm selected categories"), nullptr);
    // The catalog stays open, but its box is now unticked and takes no input. The border checked
    // below remains, so the choice itself is still remembered.
    EXPECT_FALSE(box("Garden")->checked());
    EXPECT_FALSE(box("Garden")->listener("change").has_value());
    EXPECT_TRUE(fixture.host.find_by_text("Garden")->parent()->parent()->has_class("border-emerald-700"));
    EXPECT_FALSE(box("Kitchen")->checked());
}

TEST_F(ChatTest, ChoosingAManagerSendsTheSelectionAndClosesTheDialog) {
    join("owner");
    // No contacts are passed, so the candidates have no profiles and their buttons are named by
    // id.
    open_loaded(
        summary(subject::BuildStore{5}, {prompt::OperationsManagerSelection{id(52), {id(9), id(10)}}}));
    fixture.click("Select operations manager");
    fixture.click("Operations manager " + id_text(10));
    // Checked before waiting for the post: the dialog closes on the click, not on the service's
    // reply.
    EXPECT_FALSE(shows("Select an operations manager"));
    ASSERT_TRUE(wait_for_posts(1));
    EXPECT_NE(posts()[0].find(R"({"type":"select_operations_manager","data":{"candidates_message_id":")" +
                              id_text(52) + R"(","provider_user_id":")" + id_text(10) + R"("}})"),
              std::string::npos);

    chat.hide();
    // An empty candidate list still offers the button, and the dialog then explains why there is
    // nobody to choose.
    open_loaded(summary(subject::BuildStore{5}, {prompt::OperationsManagerSelection{id(53), {}}}));
    fixture.click("Select operations manager");
    EXPECT_TRUE(shows("No approved operations manager currently covers every selected category."));
}

TEST_F(ChatTest, OneClickCommandsSendANewIdEachTime) {
    join("supervisor");
    open_loaded(summary(subject::StoreConfig{5}, {prompt::StoreActivation{}}));
    refuse_next_post("Store is not ready");
    fixture.click("Activate store");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages(), std::vector<std::string>{"Store is not ready"});
    fixture.click("Activate store");
    ASSERT_TRUE(wait_for_posts(2));
    // Unlike texts and invitation answers, a repeated activation is a new command even after a
    // refusal.
    EXPECT_NE(id_of(posts()[0]), id_of(posts()[1]));
    // The closing brace right after the type shows that this command carries no data field.
    EXPECT_NE(posts()[1].find(R"("content":{"type":"activate_store"})"), std::string::npos) << posts()[1];
}

} // namespace
