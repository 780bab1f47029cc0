/*
 * Turns one tool call into an order message posted to the store's conversation. The arguments are
 * read into a typed record, checked for range and form, and matched to a conversation id in the
 * local database; the order is then sent there through the message client. A store that is not
 * found locally costs one synchronisation pass and a second lookup before the call is refused.
 * Each step hands its RpcError back to the caller, so a tool result is written only after a
 * successful send.
 */
#include "mcp/UploadOrderTool.h"

#include <optional>

#include "database/ConversationQueries.h"
#include "domain/ClientMessageContent.h"
#include "json/Writer.h"
#include "messaging/SendClientMessage.h"
#include "uuid/Uuid.h"

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

using Found = std::expected<std::optional<std::int64_t>, RpcError>;

std::unexpected<RpcError> refuse(std::int32_t code, std::string message) {
    return std::unexpected(RpcError{code, std::move(message)});
}

// The first open order conversation of the store among the local summaries.
net::awaitable<Found> find_order_conversation(database::Database const& database, std::int64_t store_id) {
    // The whole summary list is loaded and filtered here, so the cost of a lookup grows with the
    // number of conversations, not with the stores asked for.
    auto work = [](sqlite::Connection& connection) {
        return database::load_conversation_summaries(connection);
    };
    auto loading = database.run(std::move(work));
    auto summaries = co_await std::move(loading);
    if (!summaries) co_return refuse(rpc_code::internal_error, "Unable to read local store data.");
    for (auto const& summary : *summaries) {
        auto const* orders = std::get_if<domain::conversation_subject::StoreOrders>(&summary.subject);
        if (orders && orders->store_id == store_id && !summary.is_closed) co_return summary.conversation_id;
    }
    // An empty optional means the read worked but nothing matched, which the caller answers with a
    // synchronisation; a failed read is the error side and ends the call.
    co_return std::nullopt;
}

// The literals leave out the quotes around the text because write_string supplies them along with
// the escaping. "Done." becomes {"content":[{"type":"text","text":"Done."}],"isError":false}.
std::string text_result(std::string_view text) {
    std::string out = R"({"content":[{"type":"text","text":)";
    json::write_string(out, text);
    out += R"(}],"isError":false})";
    return out;
}

} // namespace

std::expected<UploadOrderParameters, RpcError> parse_upload_order_parameters(JsonValue const& arguments) {
    auto parameters = read_upload_order_parameters_from_json_value(arguments);
    if (!parameters)
        return refuse(rpc_code::invalid_params,
                      "failed to deserialize parameters: " + parameters.error().to_string());
    return std::move(*parameters);
}

net::awaitable<std::expected<std::string, RpcError>> upload_order(ToolContext context,
                                                                  UploadOrderParameters parameters) {
    // Both checks come before any database or network work. A store_id of 0 or -5 passes the
    // reader, which looks only at the kind of value, and is refused here.
    if (parameters.store_id < 1)
        co_return refuse(rpc_code::invalid_params, "store_id must be a positive integer.");
    auto const message_id = uuid::Uuid::parse(parameters.message_id);
    if (!message_id) co_return refuse(rpc_code::invalid_params, "message_id must be a valid UUID.");

    auto searching = find_order_conversation(context.database, parameters.store_id);
    auto found = co_await std::move(searching);
    if (!found) co_return std::unexpected(std::move(found).error());
    if (!*found) {
        // The store may be newer than the last pass: one pass, then one more
        // look.
        auto syncing = context.sync.run();
        auto synced = co_await std::move(syncing);
        // The pass can fail outright or complete with a false value; either way the local tables
        // can't be relied on for a second look.
        if (!synced || !*synced)
            co_return refuse(rpc_code::internal_error, "Unable to synchronize store data.");
        auto searching_again = find_order_conversation(context.database, parameters.store_id);
        found = co_await std::move(searching_again);
        if (!found) co_return std::unexpected(std::move(found).error());
        if (!*found)
            co_return refuse(rpc_code::invalid_params,
                             "The store is not active or its order conversation is not available.");
    }

    // Built before the send because the definition is moved into the message below, after which
    // external_order_id could no longer be read.
    std::string accepted = "Order " + parameters.definition.external_order_id + " was accepted for store " +
                           std::to_string(parameters.store_id) + ".";
    domain::OutgoingMessage message{
        *message_id, domain::ClientMessageContent(
                         domain::client_message_content::UploadOrder{std::move(parameters.definition)})};
    // The first dereference opens the expected, the second the optional; both were checked above
    // on either path.
    auto sending = messaging::send_client_message(context.client, **found, std::move(message));
    auto sent = co_await std::move(sending);
    if (!sent) {
        // A refusal whose message is empty tells the agent nothing.
        auto text = std::move(sent.error().message);
        co_return refuse(rpc_code::invalid_params,
                         text.empty() ? "Unable to send the message." : std::move(text));
    }
    co_return accepted;
}

net::awaitable<RpcOutcome> call_upload_order(ToolContext context, JsonValue arguments) {
    auto parameters = parse_upload_order_parameters(arguments);
    if (!parameters) co_return std::unexpected(std::move(parameters).error());
    auto uploading = upload_order(std::move(context), std::move(*parameters));
    auto uploaded = co_await std::move(uploading);
    if (!uploaded) co_return std::unexpected(std::move(uploaded).error());
    co_return text_result(*uploaded);
}

} // namespace storvane::mcp
