#include "conversations/ChatLoader.h"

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
};

// In this order, so that the first failure is the one reported.
database::StoreResult<ConversationContents> read_conversation(sqlite::Connection& connection,
                                                              std::int64_t conversation_id) {
    ConversationContents contents;
    contents.messages = SV_TRY(database::load_conversation_messages(connection, conversation_id));
    contents.members = SV_TRY(database::load_conversation_members(connection, conversation_id));
    contents.current_user_id = SV_TRY(database::load_current_user_id(connection));
    return contents;
}

} // namespace

boost::asio::awaitable<void> run_conversation_loader(ChatState state, database::Database database,
                                                     database::ProjectionEvents events,
                                                     std::shared_ptr<toast::ToastSink> toasts,
                                                     std::int64_t conversation_id,
                                                     database::ProjectionChangeReceiver changes) {
    // By value: g++ 12 binds a by-reference capture of a coroutine parameter
    // to the caller's argument, not to the frame's copy.
    auto pass = [state, database, events, toasts, conversation_id]() -> boost::asio::awaitable<void> {
        auto read = [conversation_id](sqlite::Connection& connection) {
            return read_conversation(connection, conversation_id);
        };
        auto contents = co_await database.run(read);
        if (contents) {
            state.messages.set(std::move(contents->messages));
            state.members.set(std::move(contents->members));
            state.current_user_id.set(contents->current_user_id);
            auto mark = [events, conversation_id](sqlite::Connection& connection) {
                return database::mark_conversation_read(connection, events, conversation_id);
            };
            auto marked = co_await database.run(mark);
            if (!marked) toasts->push("Unable to update the conversation read status: " + marked.error().message);
        } else {
            toasts->push("Unable to load the conversation: " + contents.error().message);
        }
        state.loading_messages.set(false);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

boost::asio::awaitable<void> run_chat_category_loader(ChatState state, database::Database database) {
    auto categories = co_await database.run(&database::load_product_categories);
    if (categories) state.product_categories.set(std::move(*categories));
}

void use_chat_loaders(ChatState const& state, std::int64_t conversation_id) {
    auto database = workspace::use_database();
    auto events = workspace::use_projection_events();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader({database::ProjectionTopic::Messages, database::ProjectionTopic::ConversationMembers},
                               [state, database, events, toasts, conversation_id](
                                   database::ProjectionChangeReceiver changes) {
                                   return run_conversation_loader(state, database, events, toasts, conversation_id,
                                                                  std::move(changes));
                               });
    ui::use_task([state, database]() { return run_chat_category_loader(state, database); });
}

} // namespace storvane::conversations
