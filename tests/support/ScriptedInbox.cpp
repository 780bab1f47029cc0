/*
 * Generates a stream of inbox messages as JSON text, driven by a seed. The first call of next()
 * writes the opening conversations and one store; from then on script_one() adds one scene at a
 * time until enough messages are there. Scenes refer to earlier ones through the lists and
 * counters kept in the object, so a bill update names a bill that was created before. User
 * profiles and product categories are collected beside the messages, not sent within them. Ids and
 * times move on with each message, so the order of calls is part of the result.
 */
#include "ScriptedInbox.h"

#include <array>
#include <iterator>
#include <string_view>

#include "json/Writer.h"
#include "time/Timestamp.h"

namespace storvane::test_support {

namespace {

std::string quoted(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// Both arguments are pasted in unescaped: the type must be a plain word and the data a complete
// JSON value.
std::string content(std::string_view type, std::string const& data) {
    return R"({"type":")" + std::string(type) + R"(","data":)" + data + "}";
}

// Some of these hold quotes, line breaks and multi-byte UTF-8, so they have to pass through
// quoted() on their way into JSON.
constexpr std::array<std::string_view, 8> texts = {
    "the new photos for the ceramic mugs are uploaded and the titles now follow the style guide.",
    "please double-check the shipping template for EU buyers before Friday.",
    "I adjusted the prices on 14 listings; margins stay above 35% after the platform fee.",
    "customer asked whether the caf\xC3\xA9 set ships to Canada \xF0\x9F\x87\xA8\xF0\x9F\x87\xA6, can "
    "someone "
    "confirm?",
    "keywords for \"handmade soap\" updated:\n- lavender\n- goat milk\n- unscented",
    "tracking shows the parcel is held at customs; I opened a case with the carrier.",
    "sounds good \xF0\x9F\x91\x8D",
    "Weekly numbers: 212 orders (+8%), 3 returns, average rating 4.8. The two listings that dropped out of "
    "search are back after we fixed the category attributes.",
};

// A hex escape takes in every hex digit that follows it. "\xA1" can stand before "lez" because "l"
// is not one; before a letter from a to f the literal would have to be split.
constexpr std::array<std::string_view, 6> names = {
    "Ada Moreau", "Sam Okafor", "Lena Brandt", "Kenji Sato", "Maria Gonz\xC3\xA1lez", "Tom O'Neill"};

// Complete JSON objects, inserted without quoting. The array size must match the entries: a larger
// one would leave empty views, and drawing one of those would break the message.
constexpr std::array<std::string_view, 5> bill_events = {
    R"({"type":"order_paid"})", R"({"type":"funds_frozen"})", R"({"type":"funds_released"})",
    R"({"type":"settled"})", R"({"type":"adjusted","reason":"Refund of the platform fee"})"};

} // namespace

ScriptedInbox::ScriptedInbox(std::uint64_t seed) : random_(seed) {}

// splitmix64
std::uint64_t ScriptedInbox::next_random() {
    // The state itself only moves by a fixed step; the lines below mix the copy in z. Unsigned
    // overflow wraps, and the method relies on that.
    std::uint64_t z = (random_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::string ScriptedInbox::user() {
    static constexpr char hex[] = "0123456789abcdef";
    // The declarators are evaluated in order, so a is always the earlier draw.
    std::uint64_t const a = next_random(), b = next_random();
    std::string id;
    // Writes 32 hex digits in groups of 8-4-4-4-12. The first 16 come from a and the others from
    // b, lowest four bits first: digit 17 is bits 4 to 7 of b. No version or variant bits are set,
    // so only the shape is that of a UUID.
    for (int k = 0; k < 32; ++k) {
        if (k == 8 || k == 12 || k == 16 || k == 20) id += '-';
        id += hex[((k < 16 ? a : b) >> ((k % 16) * 4)) & 0xf];
    }
    return id;
}

// Each call uses up an inbox id and moves the clock on, so messages must go out in the order in
// which they are made.
std::string ScriptedInbox::message(std::int64_t conversation_id, bool authored, std::string content_json) {
    // Steps of 1 to 300 seconds keep created_at strictly rising along with the inbox id.
    clock_seconds_ += 1 + static_cast<std::int64_t>(below(300));
    std::string out = R"({"inbox_id":)" + number(++inbox_id_) + R"(,"id":)" + quoted(user()) +
                      R"(,"conversation_id":)" + number(conversation_id) + R"(,"author_user_id":)";
    // The author is drawn from the providers of all stores, not just those of this conversation.
    // The current user is never put into members_, and while that list is empty the author is
    // null.
    out += authored && !members_.empty() ? quoted(members_[below(members_.size())]) : "null";
    out += R"(,"content":)" + content_json + R"(,"created_at":)";
    json::write_string(out, time::format_rfc3339(time::Timestamp{clock_seconds_, 0}));
    out += '}';
    return out;
}

void ScriptedInbox::script_opening(std::vector<std::string>& out) {
    // Has to be set before script_store() runs, which adds this user to the store as its owner.
    current_user_ = user();
    std::string const profile =
        R"({"display_name":"Morgan Lee","email":"morgan@shop.example","avatar_url":null})";
    profiles_.emplace_back(current_user_, profile);
    std::string const owner =
        R"({"role":"owner","scope":["read","write"],"history_policy":"full_conversation"})";
    // The order of this list decides the conversation ids, since next_conversation_ counts up. The
    // scripted_..._conversation constants used for later messages have to agree with it.
    for (std::string_view subject :
         {"user_config", "user_notifications", "user_bills", "supplier_products"}) {
        auto const conversation = next_conversation_++;
        out.push_back(message(
            conversation, false,
            content("conversation_created", R"({"subject":{"type":")" + std::string(subject) + "\"}}")));
        out.push_back(message(conversation, false,
                              content("conversation_member_added", R"({"user_id":)" + quoted(current_user_) +
                                                                       R"(,"metadata":)" + owner + "}")));
    }
    out.push_back(message(scripted_user_config_conversation, false,
                          content("user_registered", R"({"role":"merchant","profile":)" + profile + "}")));
}

void ScriptedInbox::script_store(std::vector<std::string>& out) {
    auto const conversation = next_conversation_++;
    out.push_back(message(conversation, false,
                          content("conversation_created", R"({"subject":{"type":"store_orders","store_id":)" +
                                                              number(next_store_++) + "}}")));
    // From here on any_store() in script_one() can pick this conversation.
    store_conversations_.push_back(conversation);
    auto const provider = user();
    auto const name = names[below(names.size())];
    profiles_.emplace_back(provider, R"({"display_name":)" + quoted(name) + R"(,"email":)" +
                                         quoted(provider.substr(0, 8) + "@providers.example") +
                                         R"(,"avatar_url":"https://cdn.example/a/)" + provider.substr(0, 8) +
                                         R"(.png"})");
    members_.push_back(provider);
    // std::pair turns both role literals into char const*, which gives the two elements the one
    // type that the list needs.
    for (auto const& [member, role] :
         {std::pair{current_user_, "owner"}, std::pair{provider, "order_operator"}})
        out.push_back(
            message(conversation, false,
                    content("conversation_member_added",
                            R"({"user_id":)" + quoted(member) + R"(,"metadata":{"role":")" + role +
                                R"(","scope":["read","write"],"history_policy":"full_conversation"}})")));
}

void ScriptedInbox::script_one(std::vector<std::string>& out) {
    // The limits below are cumulative: 0 to 35 gives a text, 36 to 49 an order, 50 to 59 a
    // notification, and so on up to 99 alone, which changes a category. Moving one limit therefore
    // changes the share of two neighbours.
    auto const roll = below(100);
    // Needs at least one store; next() sees to that by scripting one before the first scene.
    auto const any_store = [&] { return store_conversations_[below(store_conversations_.size())]; };
    if (roll < 36) {
        std::string text(texts[below(texts.size())]);
        // The number is drawn once, at the start of the loop, and adds up to two further texts.
        for (auto more = below(3); more > 0; --more)
            text += std::string(" ") + std::string(texts[below(texts.size())]);
        out.push_back(message(any_store(), true,
                              content("conversation_text_sent", R"({"text":)" + quoted(text) + "}")));
    } else if (roll < 50) {
        // Price and quantity are kept in variables because the total has to match them: 2 at 1000
        // with the fixed shipping of 595 gives 2595.
        auto const quantity = 1 + static_cast<std::int64_t>(below(4));
        auto const price = 900 + static_cast<std::int64_t>(below(9000));
        out.push_back(message(
            any_store(), true,
            content(
                "order_uploaded",
                R"({"order_id":)" + number(next_order_++) + R"(,"definition":{"external_order_id":")" +
                    number(3'000'000'000 + static_cast<std::int64_t>(below(1'000'000'000))) +
                    R"(","placed_at":"2024-04-30T18:22:05Z","buyer_email":null,"ship_to":{"recipient_name":"Alex Rivera","line1":"12 Maple Street","line2":null,"city":"Portland","state_or_region":"OR","postal_code":"97205","country_code":"US"},"lines":[{"sku":"SKU-)" +
                    number(static_cast<std::int64_t>(below(10'000))) +
                    R"(","name":"Stoneware mug, speckled","quantity":)" + number(quantity) +
                    R"(,"unit_price_minor":)" + number(price) +
                    R"(}],"shipping_minor":595,"tax_minor":0,"discount_minor":0,"total_minor":)" +
                    number(quantity * price + 595) + R"(,"note":null}})")));
    } else if (roll < 60) {
        out.push_back(message(
            scripted_notifications_conversation, false,
            content("notification_published",
                    R"({"notification":{"type":"funds_action_required","data":{"required":{"amount_minor":)" +
                        number(static_cast<std::int64_t>(below(100'000))) +
                        R"(,"currency":"USD"},"available":{"amount_minor":)" +
                        number(static_cast<std::int64_t>(below(10'000))) + R"(,"currency":"USD"}}}})")));
    } else if (roll < 68 || bills_.empty()) {
        // Also reached by any roll from 68 up while there is no bill yet. The update branch below
        // can therefore count on bills_ having an entry, and the rarer scenes start only after the
        // first bill.
        bills_.push_back(next_bill_++);
        out.push_back(message(scripted_bills_conversation, false,
                              content("bill_created", R"({"bill_id":)" + number(bills_.back()) +
                                                          R"(,"category":{"type":"sale","order_id":)" +
                                                          number(next_order_ - 1) + "}}")));
    } else if (roll < 78) {
        // The amount runs from -100000 to 399999. The cast to a signed type comes before the
        // subtraction, which would otherwise wrap around in an unsigned one.
        out.push_back(
            message(scripted_bills_conversation, false,
                    content("bill_updated",
                            R"({"bill_id":)" + number(bills_[below(bills_.size())]) + R"(,"event":)" +
                                std::string(bill_events[below(bill_events.size())]) + R"(,"amount_minor":)" +
                                number(static_cast<std::int64_t>(below(500'000)) - 100'000) +
                                R"(,"frozen_amount_minor":)" +
                                number(static_cast<std::int64_t>(below(50'000))) + "}")));
    } else if (roll < 84) {
        // Only 50 product ids are in use, so they come back often. Created or updated is drawn
        // without a look at earlier messages, so a product's first message can be an update.
        out.push_back(message(
            scripted_products_conversation, false,
            content(below(2) ? "supplier_product_created" : "supplier_product_updated",
                    R"({"product_id":)" + number(20'000 + static_cast<std::int64_t>(below(50))) +
                        R"(,"definition":{"category_id":)" + number(1 + static_cast<std::int64_t>(below(6))) +
                        R"(,"name":"Hand-thrown serving bowl","sku":"HB-)" +
                        number(static_cast<std::int64_t>(below(10'000))) +
                        R"(","description":"Food-safe glaze.\nApprox. 24 cm across.","unit_price_minor":)" +
                        number(500 + static_cast<std::int64_t>(below(20'000))) + R"(,"stock_quantity":)" +
                        number(static_cast<std::int64_t>(below(400))) + R"(,"active":true}})")));
    } else if (roll < 88) {
        // The conversation is announced before the sub-order it carries, and both messages use the
        // same new id.
        auto const conversation = next_conversation_++;
        auto const sub_order = next_sub_order_++;
        out.push_back(
            message(conversation, false,
                    content("conversation_created",
                            R"({"subject":{"type":"sub_order","sub_order_id":)" + number(sub_order) + "}}")));
        out.push_back(message(
            conversation, false,
            content(
                "sub_order_created",
                R"({"definition":{"order_id":)" + number(next_order_ - 1) +
                    R"(,"store_name":"Juniper & Clay","recipient_name":"Alex Rivera","recipient_address":"12 Maple Street, Portland OR 97205, US","lines":[{"supplier_product_id":20001,"sku":"HB-1","name":"Hand-thrown serving bowl","quantity":2,"unit_price_minor":4500}],"note":null}})")));
        // Makes the conversation available to the status changes below.
        sub_order_conversations_.push_back(conversation);
    } else if (roll < 93 && !sub_order_conversations_.empty()) {
        // Rolls 88 to 92 get here only once a sub-order exists; before that they fall through to
        // the next branch and script a new store.
        auto const conversation = sub_order_conversations_[below(sub_order_conversations_.size())];
        std::string const status =
            below(2)
                ? R"({"status":"shipped","detail":{"type":"shipment","data":{"carrier":"UPS","tracking_number":"1Z)" +
                      number(100'000'000 + static_cast<std::int64_t>(below(900'000'000))) + R"("}}})"
                : std::string(R"({"status":"preparing","detail":{"type":"none"}})");
        out.push_back(message(conversation, true, content("sub_order_status_changed", status)));
    } else if (roll < 97) {
        // Adds three messages at once, so this scene can overshoot the count asked of next().
        script_store(out);
    } else if (roll < 99) {
        // Another provider joins a store's conversation.
        auto const provider = user();
        profiles_.emplace_back(provider, R"({"display_name":)" + quoted(names[below(names.size())]) +
                                             R"(,"email":"helper@providers.example","avatar_url":null})");
        members_.push_back(provider);
        out.push_back(message(
            any_store(), false,
            content(
                "conversation_member_added",
                R"({"user_id":)" + quoted(provider) +
                    R"(,"metadata":{"role":"team_member","scope":["read"],"history_policy":"full_conversation"}})")));
    } else {
        // The definition goes into categories_ under a new revision, while the message only says
        // that something changed. With just six ids, a later entry can repeat an id at a higher
        // revision.
        ++category_revision_;
        categories_.push_back(
            R"({"id":)" + number(1 + static_cast<std::int64_t>(below(6))) +
            R"(,"definition":{"name":"Home & Kitchen","description":"Tableware, textiles and decor."},"active":true,"revision":)" +
            number(category_revision_) + "}");
        // Written out in full because content() would add a data member, which this message does
        // not have.
        out.push_back(message(0, false, R"({"type":"product_categories_changed"})"));
    }
}

std::vector<std::string> ScriptedInbox::next(std::size_t count) {
    // The exchange leaves pending_ empty for certain, which a plain move would not promise.
    auto out = std::exchange(pending_, {});
    // No id has been given out before the first call. The opening makes nine messages and the
    // store three, so a first next(5) returns five and keeps seven for later.
    if (inbox_id_ == 0) {
        script_opening(out);
        script_store(out);
    }
    while (out.size() < count)
        script_one(out);
    // A scene of several messages may overshoot; its rest opens the next call.
    if (out.size() > count) {
        // The surplus is moved out before resize() drops its emptied strings. As nothing is lost,
        // next(2) followed by next(3) yields the same messages as next(5).
        pending_.assign(std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(count)),
                        std::make_move_iterator(out.end()));
        out.resize(count);
    }
    // Counts only what was handed out; inbox_id_ is ahead of it by the messages waiting in
    // pending_.
    returned_ += static_cast<std::int64_t>(out.size());
    return out;
}

} // namespace storvane::test_support
