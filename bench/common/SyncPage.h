/*
 * Builds a page of JSON by appending text to one string buffer, with no tree of values and no JSON
 * library. A page writes its envelope and lets the message writer add each item, which in turn
 * calls the smaller writers for ids, times, texts and definitions. One random state feeds all of
 * them, so the order of the draws is part of the output: a draw added, dropped or moved changes
 * what follows it. Pieces of ready JSON go into the buffer as they are, while plain text goes
 * through the escaping writer. Braces are often opened in one place and closed in another, so each
 * branch must leave the nesting as its caller expects.
 */
#pragma once

// A realistic reply of the inbox synchronisation: one page of synchronised
// messages of mixed kinds, as the service writes it (compact JSON, keys in
// declaration order). Deterministic: the same count and seed give the same
// bytes, so runs and benchmarks compare.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace storvane::bench {

// The random state runs on from page to page: a second page from the same writer differs from the
// first, while a new writer with the same seed starts the sequence again.
class SyncPageWriter {
  public:
    // A seed of zero works like any other, because next() adds its constant before it mixes.
    explicit SyncPageWriter(std::uint64_t seed) : state_(seed) {}

    // Returns a copy, so the buffer stays here for the next call. With a count of zero the items
    // are empty and next_inbox_id is one less than the id drawn.
    std::string page(std::size_t count) {
        out_.clear();
        // An estimate, not a limit: a page with longer messages makes the string grow by itself.
        out_.reserve(count * 560);
        // The first id is drawn anew for each page, from 40,000 to 40,999, so the pages of one
        // writer do not follow on from each other and their ids can overlap. A caller that joins
        // pages has to number the messages itself.
        std::int64_t const first_inbox_id = 40'000 + static_cast<std::int64_t>(below(1000));
        out_ += R"({"items":[)";
        for (std::size_t k = 0; k < count; ++k) {
            if (k) out_ += ',';
            message(first_inbox_id + static_cast<std::int64_t>(k));
        }
        out_ += R"(],"next_inbox_id":)";
        // This is the last id on the page, not the one after it: 500 messages from 40,010 give
        // 40,509.
        number(first_inbox_id + static_cast<std::int64_t>(count) - 1);
        // Fixed at true for each page, so a reader that loops while there is more needs a stop of
        // its own.
        out_ += R"(,"has_more":true,"server_time":)";
        // One position past the last message, which makes the server's time 173 seconds later than
        // that message's, milliseconds aside.
        timestamp(static_cast<std::size_t>(first_inbox_id) + count);
        out_ += '}';
        return out_;
    }

  private:
    // splitmix64
    std::uint64_t next() {
        // The state only moves by a fixed odd step, wrapping at 64 bits; the mixing below works on
        // a copy and never feeds back into it.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Takes one draw and gives 0 to bound - 1. The bound must not be zero. The modulo favours
    // small results very slightly, which does not show at the bounds used here.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    // The array's length comes from its type, so a table can gain an entry without a count to keep
    // in step. It costs one draw whatever the length, but a new length changes which entries are
    // picked.
    template <std::size_t N> std::string_view pick(std::string_view const (&items)[N]) {
        return items[below(N)];
    }

    void number(std::int64_t value) { out_ += std::to_string(value); }

    // Writes the quotes as well and escapes the quote, the backslash and the control characters.
    // Bytes of UTF-8 sequences pass through unchanged, so text must come in unescaped and already
    // be UTF-8.
    void string(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        out_ += '"';
        for (char ch : text) {
            // Where char is signed, a UTF-8 byte such as 0xE2 would be negative, pass the test for
            // being below 0x20 and be escaped as a control character.
            auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out_ += "\\u00";
                    out_ += hex[c >> 4];
                    out_ += hex[c & 0xf];
                } else {
                    out_ += ch;
                }
            }
        }
        out_ += '"';
    }

    void key(std::string_view name) {
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }

    // Two draws give 128 bits, written as 32 hex digits in groups of 8, 4, 4, 4 and 12, with the
    // quotes included. Callers must not add their own.
    void uuid() {
        static constexpr char hex[] = "0123456789abcdef";
        std::uint64_t a = next(), b = next();
        out_ += '"';
        for (int k = 0; k < 32; ++k) {
            if (k == 8 || k == 12 || k == 16 || k == 20) out_ += '-';
            // The first 16 digits come from a and the rest from b, lowest four bits first: digit
            // 17 is b shifted right by 4.
            std::uint64_t word = k < 16 ? a : b;
            out_ += hex[(word >> ((k % 16) * 4)) & 0xf];
        }
        out_ += '"';
    }

    // Turns a position into a quoted UTC time, 173 seconds for each step. Position 40,000 is
    // 6,920,000 seconds on, that is 80 days and 8,000 seconds, and gives 2024-07-20T02:13:20Z.
    void timestamp(std::size_t k) {
        // 2024-05-01 and on, a few minutes apart; some with milliseconds.
        std::int64_t seconds = 1'714'521'600 + static_cast<std::int64_t>(k) * 173;
        std::int64_t days = seconds / 86400, in_day = seconds % 86400;
        // The table runs from May to December, 245 days, and the year is fixed in the format. So k
        // may be at most 122,358; a larger one would take the loop below past the end of the
        // table.
        static constexpr int month_days[] = {31, 30, 31, 31, 30, 31, 30, 31};
        // 19,844 is the day number of 1 May 2024 counted from 1970, and the added one makes the
        // day start at 1. Day 81 loses 31 for May and 30 for June and ends as 20 July.
        int month = 5, day = static_cast<int>(days - 19'844) + 1;
        for (int m = 0; day > month_days[m]; ++m, ++month)
            day -= month_days[m];
        char buffer[40];
        int length = std::snprintf(buffer, sizeof buffer, "\"2024-%02d-%02dT%02d:%02d:%02d", month, day,
                                   static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                                   static_cast<int>(in_day % 60));
        out_.append(buffer, static_cast<std::size_t>(length));
        // Only these positions take a draw for the milliseconds, so the position also decides how
        // far the random sequence moves on.
        if (k % 3 == 0) {
            length = std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(below(1000)));
            out_.append(buffer, static_cast<std::size_t>(length));
        }
        out_ += "Z\"";
    }

    // Amounts are whole minor units, so 1250 stands for 12.50 dollars and no fraction is ever
    // written.
    void money(std::int64_t amount) {
        out_ += R"({"amount_minor":)";
        number(amount);
        out_ += R"(,"currency":"USD"})";
    }

    // Joins an opening with one to six bodies. The tables hold quotes, line breaks, accents and
    // emoji, so the page contains both escapes and multi-byte characters; the shortest result is
    // the two letters of "ok" after the empty opening.
    void text() {
        static constexpr std::string_view openings[] = {
            "Hi team, ", "Quick update: ",
            "Thanks! ",  "Heads up \xE2\x80\x94 ",
            "Bonjour, ", "Following up on the \"spring sale\" listing: ",
            "",          "Re: order ",
        };
        static constexpr std::string_view bodies[] = {
            "the new photos for the ceramic mugs are uploaded and the titles now follow the style guide.",
            "please double-check the shipping template for EU buyers before Friday.",
            "I adjusted the prices on 14 listings; margins stay above 35% after the platform fee.",
            "the supplier confirmed restock of the linen aprons (SKU LA-204) by next Tuesday.",
            "customer asked whether the caf\xC3\xA9 set ships to Canada \xF0\x9F\x87\xA8\xF0\x9F\x87\xA6, "
            "can someone confirm?",
            "keywords for \"handmade soap\" updated:\n- lavender\n- goat milk\n- unscented",
            "tracking shows the parcel is held at customs; I opened a case with the carrier.",
            "ok",
            "sounds good \xF0\x9F\x91\x8D",
            "Weekly numbers: 212 orders (+8%), 3 returns, average rating 4.8. The two listings that dropped "
            "out of "
            "search are back after we fixed the category attributes; conversion on the mug bundle is still "
            "below "
            "target, so I suggest testing a lower shipping threshold next week.",
            "Customer message forwarded:\n\"Hello, the parcel arrived but one plate was cracked. Could you "
            "send a "
            "replacement? Photos attached.\"\nI offered a replacement and asked the supplier to add more "
            "padding.",
        };
        std::string message(pick(openings));
        message += pick(bodies);
        // The number of further bodies, 0 to 5, is drawn once, before the loop. Each is picked
        // independently, so a body can appear twice in one text.
        for (std::uint64_t more = below(6); more > 0; --more) {
            message += ' ';
            message += pick(bodies);
        }
        // Escaping waits until the text is whole, so each character is escaped once and the result
        // is a single JSON string.
        string(message);
    }

    void metadata() {
        static constexpr std::string_view roles[] = {"owner",          "supervisor", "team_member",
                                                     "order_operator", "supplier",   "contact"};
        out_ += R"({"role":)";
        string(pick(roles));
        // Any draw but 0 counts as true, so two in three members may write and one in three only
        // reads.
        out_ += below(3) ? R"(,"scope":["read","write"])" : R"(,"scope":["read"])";
        out_ += R"(,"history_policy":"full_conversation"})";
    }

    void store_definition() {
        static constexpr std::string_view platforms[] = {"etsy", "amazon", "e_bay", "shopify"};
        static constexpr std::string_view names[] = {"Juniper & Clay", "North Loom Studio",
                                                     "Saltwater Soap Co.", "Brightside Prints",
                                                     "Maison L\xC3\xA9onie"};
        // Platform and name are drawn into variables first because the platform is needed twice,
        // as the field and as the host in the address.
        std::string_view platform = pick(platforms);
        std::string_view name = pick(names);
        out_ += R"({"platform":)";
        string(platform);
        out_ += R"(,"name":)";
        string(name);
        out_ += R"(,"url":"https://)";
        out_ += platform;
        out_ += R"(.example/shop/)";
        // Adding 100,000 keeps the shop number at six digits, from 100,000 to 999,999.
        out_ += std::to_string(below(900'000) + 100'000);
        out_ += R"(","direction":)";
        if (below(2))
            string("Handmade home goods for gift buyers; expand into seasonal bundles in Q4.");
        else
            out_ += "null";
        out_ += '}';
    }

    // The position k serves only the time of the order; everything else is drawn. The amounts
    // agree with each other: the total is worked out from the lines that were written.
    void order_definition(std::size_t k) {
        static constexpr std::string_view items[] = {"Stoneware mug, speckled",    "Linen apron, natural",
                                                     "Lavender soap bar (3 pack)", "Botanical print A4",
                                                     "Beeswax candle, tall",       "Wool throw \"Fjord\""};
        static constexpr std::string_view cities[] = {"Portland", "Austin", "Lyon", "Toronto",
                                                      "M\xC3\xBCnchen"};
        out_ += R"({"external_order_id":")";
        out_ += std::to_string(3'000'000'000ull + below(1'000'000'000));
        out_ += R"(","placed_at":)";
        // Seven steps are 1,211 seconds after the message's own time. As 7 is not a multiple of 3,
        // the two times never both carry milliseconds.
        timestamp(k + 7);
        out_ += R"(,"buyer_email":)";
        if (below(3))
            out_ += R"("buyer)" + std::to_string(below(100'000)) + R"(@mail.example")";
        else
            out_ += "null";
        out_ += R"(,"ship_to":{"recipient_name":"Alex Rivera","line1":")";
        out_ += std::to_string(below(9000) + 10);
        out_ += R"( Maple Street","line2":)";
        out_ += below(2) ? R"("Apt 4B")" : "null";
        out_ += R"(,"city":)";
        string(pick(cities));
        out_ += R"(,"state_or_region":"OR","postal_code":"97205","country_code":"US"},"lines":[)";
        std::int64_t total = 0;
        // Two to six lines, so there is no order without goods.
        std::uint64_t lines = 2 + below(5);
        for (std::uint64_t l = 0; l < lines; ++l) {
            if (l) out_ += ',';
            std::int64_t quantity = 1 + static_cast<std::int64_t>(below(4));
            std::int64_t price = 900 + static_cast<std::int64_t>(below(9000));
            // Must add the same quantity and price that are written below, or the total would no
            // longer match the lines.
            total += quantity * price;
            out_ += R"({"sku":"SKU-)";
            out_ += std::to_string(below(10'000));
            out_ += R"(","name":)";
            string(pick(items));
            out_ += R"(,"quantity":)";
            number(quantity);
            out_ += R"(,"unit_price_minor":)";
            number(price);
            out_ += '}';
        }
        out_ += R"(],"shipping_minor":595,"tax_minor":)";
        // Tax is a twelfth of the goods, rounded down. Goods of 4,507 give a tax of 375 and, with
        // 595 for shipping, a total of 5,477.
        number(total / 12);
        out_ += R"(,"discount_minor":0,"total_minor":)";
        number(total + 595 + total / 12);
        out_ += R"(,"note":)";
        out_ += below(4) ? "null" : R"("Gift wrap, please \u2014 no invoice in the parcel.")";
        out_ += '}';
    }

    void product_definition() {
        out_ += R"({"category_id":)";
        number(static_cast<std::int64_t>(below(60) + 1));
        out_ += R"(,"name":"Hand-thrown serving bowl","sku":"HB-)";
        out_ += std::to_string(below(10'000));
        out_ += R"(","description":)";
        // Already JSON with its own quotes: the \n in the raw literal is a backslash and a letter,
        // so passing it through string() would escape it a second time.
        out_ += below(2) ? R"("Food-safe glaze, dishwasher safe.\nApprox. 24 cm across.")" : "null";
        out_ += R"(,"unit_price_minor":)";
        number(static_cast<std::int64_t>(below(20'000) + 500));
        out_ += R"(,"stock_quantity":)";
        number(static_cast<std::int64_t>(below(400)));
        out_ += R"(,"active":true})";
    }

    // The content: a kind with its payload, in the service's mix.
    void content(std::size_t k) {
        // One draw decides the kind. The limits rise from branch to branch, so a kind's share is
        // its limit less the one before: orders get 42 - 30 = 12 in a hundred. Moving one limit
        // also changes the share of the next kind.
        std::uint64_t roll = below(100);
        // Leaves the object open right after the data key. The branch must then write exactly one
        // JSON value; the brace at the end of content() closes the object.
        auto kind = [&](std::string_view tag) {
            out_ += R"({"type":")";
            out_ += tag;
            out_ += R"(","data":)";
        };
        if (roll < 30) {
            kind("conversation_text_sent");
            out_ += R"({"text":)";
            text();
            out_ += '}';
        } else if (roll < 42) {
            kind("order_uploaded");
            out_ += R"({"order_id":)";
            number(static_cast<std::int64_t>(700'000 + below(100'000)));
            out_ += R"(,"definition":)";
            order_definition(k);
            out_ += '}';
        } else if (roll < 52) {
            static constexpr std::string_view events[] = {
                R"({"type":"order_paid"})", R"({"type":"funds_frozen"})", R"({"type":"settled"})",
                R"({"type":"adjusted","reason":"Refund of the platform fee for order 3127745120"})",
                R"({"type":"withdrawal_rejected","reason":"Bank details could not be verified."})"};
            kind("bill_updated");
            out_ += R"({"bill_id":)";
            // Updates and creations draw bill ids from the same range, 90,000 to 99,999, but
            // independently, so an update can name a bill that no message created. A reader that
            // needs them to match has to assign the ids again.
            number(static_cast<std::int64_t>(90'000 + below(10'000)));
            out_ += R"(,"event":)";
            out_ += pick(events);
            out_ += R"(,"amount_minor":)";
            number(static_cast<std::int64_t>(below(500'000)));
            out_ += R"(,"frozen_amount_minor":)";
            number(static_cast<std::int64_t>(below(50'000)));
            out_ += '}';
        } else if (roll < 60) {
            // Each category with the key of what the bill is for.
            static constexpr std::string_view categories[] = {
                R"({"type":"sale","order_id":)", R"({"type":"commission","order_id":)",
                R"({"type":"shipping","sub_order_id":)", R"({"type":"task","task_id":)",
                R"({"type":"deposit","payment_message_id":)"};
            kind("bill_created");
            out_ += R"({"bill_id":)";
            number(static_cast<std::int64_t>(90'000 + below(10'000)));
            out_ += R"(,"category":)";
            std::string_view category = pick(categories);
            out_ += category;
            // Only the deposit entry has a key with message_id in it, and its value is a quoted
            // UUID; the other keys take a bare number.
            if (category.find("message_id") != std::string_view::npos)
                uuid();
            else
                number(static_cast<std::int64_t>(700'000 + below(100'000)));
            // Closes the category that the table entry opened, then the payload.
            out_ += "}}";
        } else if (roll < 66) {
            kind("sub_order_status_changed");
            if (below(3)) {
                out_ +=
                    R"({"status":"shipped","detail":{"type":"shipment","data":{"carrier":"UPS","tracking_number":"1Z)";
                out_ += std::to_string(100'000'000 + below(900'000'000));
                // Ends the tracking number, then closes the shipment's data, the detail and the
                // payload.
                out_ += R"("}}})";
            } else {
                out_ += R"({"status":"preparing","detail":{"type":"none"}})";
            }
        } else if (roll < 71) {
            kind("notification_published");
            out_ += R"({"notification":{"type":"funds_action_required","data":{"required":)";
            money(static_cast<std::int64_t>(below(100'000)));
            out_ += R"(,"available":)";
            money(static_cast<std::int64_t>(below(10'000)));
            out_ += "}}}";
        } else if (roll < 77) {
            kind("conversation_member_added");
            out_ += R"({"user_id":)";
            uuid();
            out_ += R"(,"metadata":)";
            metadata();
            out_ += '}';
        } else if (roll < 81) {
            kind("conversation_created");
            out_ += R"({"subject":{"type":"store_orders","store_id":)";
            number(static_cast<std::int64_t>(1000 + below(500)));
            out_ += "}}";
        } else if (roll < 84) {
            kind("store_group_members_changed");
            out_ += R"({"group_id":)";
            number(static_cast<std::int64_t>(below(3000)));
            out_ += R"(,"members":[)";
            // Two to four members share 10,000 equally, rounded down: 5,000, 3,333 or 2,500 each,
            // so three members add up to 9,999.
            std::uint64_t members = 2 + below(3);
            for (std::uint64_t m = 0; m < members; ++m) {
                // Later entries bring their own leading comma, so none is left after the last one.
                out_ += m ? R"(,{"user_id":)" : R"({"user_id":)";
                uuid();
                out_ += R"(,"share_bps":)";
                number(static_cast<std::int64_t>(10'000 / members));
                out_ += '}';
            }
            out_ += "]}";
        } else if (roll < 88) {
            kind("supplier_product_created");
            out_ += R"({"product_id":)";
            number(static_cast<std::int64_t>(20'000 + below(10'000)));
            out_ += R"(,"definition":)";
            product_definition();
            out_ += '}';
        } else if (roll < 90) {
            kind("operations_manager_candidates_presented");
            out_ += R"({"candidates":[)";
            for (int c = 0; c < 3; ++c) {
                out_ += c ? R"(,{"user_id":)" : R"({"user_id":)";
                uuid();
                out_ += R"(,"matching_category_ids":[3,17,42]})";
            }
            out_ += "]}";
        } else if (roll < 93) {
            kind("store_created");
            out_ += R"({"definition":)";
            store_definition();
            out_ += '}';
        } else if (roll < 95) {
            kind("store_service_agreement_proposed");
            out_ += R"({"agreement":{"team_revenue_share_bps":1500,"monthly_fee_minor":19900,"summary":)";
            string("Listing upkeep, customer service within 24 h and weekly reporting.\n"
                   "Fee billed monthly; either side may end it with 30 days' notice.");
            out_ += "}}";
        } else if (roll < 97) {
            // This kind has no payload, so it is written without kind(), which would add a data
            // key. The object stays open for the common brace below.
            out_ += R"({"type":"store_activated")";
        } else {
            kind("user_profile_updated");
            out_ +=
                R"({"profile":{"display_name":"Sam Okafor","email":"sam.okafor@mail.example","avatar_url":null}})";
        }
        out_ += '}';
    }

    // The id doubles as the position for the times, so neighbouring messages are 173 seconds apart
    // and their times rise with their ids.
    void message(std::int64_t inbox_id) {
        auto k = static_cast<std::size_t>(inbox_id);
        out_ += R"({"inbox_id":)";
        number(inbox_id);
        out_ += R"(,"id":)";
        uuid();
        out_ += R"(,"conversation_id":)";
        // Drawn from 200 conversations without regard to the kind of content, so a message's
        // conversation says nothing about what it holds.
        number(static_cast<std::int64_t>(5000 + below(200)));
        out_ += R"(,"author_user_id":)";
        // One message in five has no author.
        if (below(5))
            uuid();
        else
            out_ += "null";
        out_ += R"(,"content":)";
        content(k);
        out_ += R"(,"created_at":)";
        timestamp(k);
        out_ += '}';
    }

    std::uint64_t state_;
    std::string out_;
};

// The page of `count` messages for `seed`: about 500 bytes a message.
inline std::string sync_page(std::size_t count = 500, std::uint64_t seed = 20240501) {
    return SyncPageWriter(seed).page(count);
}

} // namespace storvane::bench
