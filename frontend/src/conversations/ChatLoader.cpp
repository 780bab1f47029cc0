#include "conversations/ChatLoader.h"

#include "base/Try.h"
#include "database/ConversationQueries.h"
#include "database/StoreQueries.h"
#include "ui/Hooks.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::conversations {

namespace {

struct ConversationContents {
    std::vector<domain::VisibleMessage> messages;
    std::vector<database::ConversationMember> members;
    std::optional<uuid::Uuid> current_user_id;
    // The conversation's rows when the messages were read.
    database::ConversationRowCount rows;
};

// In this order, so that the first failure is the one reported.
database::StoreResult<ConversationContents> read_conversation(sqlite::Connection& connection,
                                                              std::int64_t conversation_id) {
    ConversationContents contents;
    contents.rows = SV_TRY(database::count_conversation_rows(connection, conversation_id));
    contents.messages = SV_TRY(database::load_conversation_messages(connection, conversation_id));
    contents.members = SV_TRY(database::load_conversation_members(connection, conversation_id));
    contents.current_user_id = SV_TRY(database::load_current_user_id(connection));
    return contents;
}

database::StoreResult<ConversationContents> read_members(sqlite::Connection& connection,
                                                         std::int64_t conversation_id) {
    ConversationContents contents;
    contents.members = SV_TRY(database::load_conversation_members(connection, conversation_id));
    contents.current_user_id = SV_TRY(database::load_current_user_id(connection));
    return contents;
}

// One pass: the whole conversation, or its members alone. Gives the rows
// that the shown messages were read with, when they were read.
boost::asio::awaitable<std::optional<database::ConversationRowCount>>
load_pass(ChatState state, database::Database database, std::shared_ptr<toast::ToastSink> toasts,
          std::int64_t conversation_id, bool with_messages) {
    std::optional<database::ConversationRowCount> read_with;
    auto read = [conversation_id, with_messages](sqlite::Connection& connection) {
        return with_messages ? read_conversation(connection, conversation_id)
                             : read_members(connection, conversation_id);
    };
    auto contents = co_await database.run(read);
    if (contents) {
        if (with_messages) state.messages.set(std::move(contents->messages));
        state.members.set(std::move(contents->members));
        state.current_user_id.set(contents->current_user_id);
        if (with_messages) read_with = contents->rows;
    } else {
        toasts->push("Unable to load the conversation: " + contents.error().message);
    }
    state.loading_messages.set(false);
    co_return read_with;
}

// Whether the conversation is marked read; a failure is toasted.
boost::asio::awaitable<bool> mark_read(database::Database database, database::ProjectionEvents events,
                                       std::shared_ptr<toast::ToastSink> toasts,
                                       std::int64_t conversation_id) {
    auto mark = [events, conversation_id](sqlite::Connection& connection) {
        return database::mark_conversation_read(connection, events, conversation_id);
    };
    auto marked = co_await database.write(mark);
    if (!marked) toasts->push("Unable to update the conversation read status: " + marked.error().message);
    co_return marked.has_value();
}

} // namespace

boost::asio::awaitable<void> run_conversation_loader(ChatState state, database::Database database,
                                                     database::ProjectionEvents events,
                                                     std::shared_ptr<toast::ToastSink> toasts,
                                                     std::int64_t conversation_id,
                                                     database::ProjectionChangeReceiver changes) {
    // A pass stores a page of messages at a time and announces each: the
    // messages are read again only when a row of this conversation came
    // since they were shown (stored rows never change), so that an open
    // chat does not read its conversation once per page of every other.
    std::optional<database::ConversationRowCount> shown_with;
    auto count = [conversation_id](sqlite::Connection& connection) {
        return database::count_conversation_rows(connection, conversation_id);
    };
    // The messages are shown before the read mark is written, which may
    // wait seconds for another process's write lock; a mark that failed is
    // owed, and written at the next change heard of.
    bool mark_owed = false;
    auto mark_if_owed = [&]() -> boost::asio::awaitable<void> {
        if (mark_owed) mark_owed = !co_await mark_read(database, events, toasts, conversation_id);
    };
    for (bool with_messages = true;;) {
        auto pass = load_pass(state, database, toasts, conversation_id, with_messages);
        auto read_with = co_await std::move(pass);
        if (with_messages) shown_with = read_with;
        mark_owed = mark_owed || read_with.has_value();
        co_await mark_if_owed();
        for (;;) {
            auto waited = database::wait_for_projection_change(changes);
            auto change = co_await std::move(waited);
            if (!change) co_return;
            with_messages = true;
            if (shown_with) {
                auto now = co_await database.run(count);
                with_messages = !now || *now != *shown_with;
            }
            if (with_messages || change->contains(database::ProjectionTopic::ConversationMembers)) break;
            co_await mark_if_owed();
        }
    }
}

boost::asio::awaitable<void> run_chat_category_loader(ChatState state, database::Database database) {
    auto categories = co_await database.run(&database::load_product_categories);
    if (categories) state.product_categories.set(std::move(*categories));
}

void use_chat_loaders(ChatState const& state, std::int64_t conversation_id) {
    auto database = workspace::use_database();
    auto events = workspace::use_projection_events();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader(
        {database::ProjectionTopic::Messages, database::ProjectionTopic::ConversationMembers},
        [state, database, events, toasts, conversation_id](database::ProjectionChangeReceiver changes) {
            return run_conversation_loader(state, database, events, toasts, conversation_id,
                                           std::move(changes));
        });
    ui::use_task([state, database]() { return run_chat_category_loader(state, database); });
}

} // namespace storvane::conversations
