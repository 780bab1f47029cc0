// The merchant's world: Clara Whitfield and her four stores, one at each
// stage of its set-up. She runs Juniper & Clay herself (she is the
// operations manager of its team, so its overview offers the team editor);
// Ada Moreau manages Harbor Linen Co., whose team is being configured;
// Kenji Sato has proposed an agreement for Copper Kettle Kitchen; Fern &
// Fable Books waits for its categories.

#include "WorldBuilder.h"

namespace storvane::test_support::world {

namespace {

namespace notice = domain::notification;
namespace event = domain::bill_event;
namespace billed = domain::bill_category;

// harbor_linen_story writes `harbor` into Ada's world as well, and WorldProvider.cpp declares the
// same 4102 for itself, so the two have to change together. merchant_world sets the next store id
// to 4105, right after fern; a fifth store here has to move that counter too.
constexpr std::int64_t juniper = 4101, harbor = 4102, copper = 4103, fern = 4104;
// Conversation ids run in blocks of ten per store: the twenties for juniper, the thirties for
// harbor, and so on. They stay below 61, where merchant_world sets the counter for new
// conversations. 27 is left out on purpose of the story: the access-lost notification further down
// names it, and no conversation opened here may carry it.
constexpr std::int64_t juniper_build = 21, juniper_config = 22, juniper_team = 23, juniper_orders = 24,
                       juniper_listings = 25, juniper_tasks = 26;
// WorldProvider.cpp repeats harbor_config as 32 for its activation hint, although the conversation
// itself is opened by harbor_linen_story in this file. Changing one value alone would leave that
// hint pointing at another conversation.
constexpr std::int64_t harbor_build = 31, harbor_config = 32;
constexpr std::int64_t copper_build = 41;
constexpr std::int64_t fern_build = 51;

// A conversation of the busy year: about 100 shown messages after its
// opening.
constexpr int busy_conversation_messages = 100;
// Both starting points lie far above the story's own ids and above the counters set at the end of
// merchant_world (61 for conversations, 880140 for orders). The filler therefore shares no id with
// the told story.
constexpr std::int64_t first_busy_conversation = 100'000;
constexpr std::int64_t first_busy_order = 990'000;

// The fields are views onto string literals, which live as long as the program, so the table can
// be constexpr and owns no text. A view onto a temporary string would dangle here.
struct Buyer {
    std::string_view name, street, city, region, postal_code;
};
// busy_year picks a row by order id modulo the number of rows: 990000 % 6 is 0, so the first
// filler order goes to the first row. Adding a row shifts the buyer of nearly all filler orders.
// The first five rows repeat buyers and addresses of the told orders below.
constexpr Buyer buyers[] = {
    {"Alex Rivera", "12 Maple Street", "Portland", "OR", "97205"},
    {"Hannah Cole", "88 Harbor Lane", "Mystic", "CT", "06355"},
    {"Diego Ramos", "410 Mesa Drive", "Tucson", "AZ", "85701"},
    {"Priyanka Shah", "5 Elm Court", "Madison", "WI", "53703"},
    {"Margaret Osei", "27 Birch Road", "Asheville", "NC", "28801"},
    {"Luis Ortega", "73 Cedar Avenue", "Santa Fe", "NM", "87501"},
};
// Used only for odd message numbers, since the even ones are orders. With five entries, the
// numbers 1, 3, 5, 7, 9 pick the entries 1, 3, 0, 2, 4, so every note appears. With an even number
// of entries only those at odd positions would ever be picked.
constexpr std::string_view order_notes[] = {
    "Packed with double padding; shipping label printed.", "Waiting on the second piece from the kiln.",
    "Shipped with USPS, tracking sent to the buyer.",      "Gift wrap done, note card included.",
    "Split into two boxes to stay under the weight band.",
};
// Six lines for three speakers: both are picked by the same message number, and 3 divides 6, so a
// line keeps its speaker throughout. Entries 0 and 3 are Clara's, 1 and 4 Sam's, 2 and 5 Lena's. A
// seventh line would make the speakers rotate over the texts.
constexpr std::string_view team_talk[] = {
    "Restock of the speckled mugs is photographed.",   "Can someone check the glaze batch before Friday?",
    "Listing photos for the new bowls are up.",        "Kiln is booked for Tuesday and Thursday this week.",
    "Two returns came in, both with cracked handles.", "Thanks, I'll take the Saturday market stall.",
};

// A year of Juniper & Clay's order desk and team talk before the world's
// own story ends, until the inbox holds `messages`: order conversations (an
// uploaded order and a note in turn) and team conversations, one after the
// other from a year back to two days back.
void busy_year(WorldBuilder& w, std::size_t messages) {
    // Needs `messages` to be greater than w.size(): the difference below is unsigned and would
    // wrap to a huge number otherwise. merchant_world checks this before the call.
    auto const& c = cast();
    Person const* const team[] = {&c.clara, &c.sam, &c.lena};
    auto const per_conversation = static_cast<std::size_t>(busy_conversation_messages) + 3;
    // Rounds the division up, so a remainder still gets a conversation. With 800 messages to add,
    // (800 + 102) / 103 gives 8. The result spreads the dates and caps the loop; the size checks
    // in both loops are what stop the filling at the requested number.
    auto const conversations = (messages - w.size() + per_conversation - 1) / per_conversation;
    // Runs on across conversations instead of starting again in each, which keeps the order ids
    // unique. A full order conversation uses 50 of them, so the first takes 990000 to 990049 and
    // the next begins at 990050, with another buyer.
    auto order = first_busy_order;
    for (std::size_t k = 0; k < conversations && w.size() < messages; ++k) {
        auto const conversation = first_busy_conversation + static_cast<std::int64_t>(k);
        // Multiplying before dividing matters, because k / conversations alone is 0 in integers.
        // With 8 conversations, k = 0 gives 360 days back, k = 1 gives 360 - 44 = 316 and k = 7
        // gives 360 - 313 = 47. As k stays below the count, the result never drops under 3, so the
        // filler stays in the past.
        int const days = 360 - static_cast<int>(k * 358 / conversations);
        bool const orders = k % 2 == 0;
        if (orders)
            w.open(conversation, subject::StoreOrders{juniper}, w.at(days, 7, 0),
                   {{team[0], MemberRole::owner}, {team[1], MemberRole::order_operator}});
        else
            w.open(conversation, subject::StoreDefault{juniper}, w.at(days, 7, 0),
                   {{team[0], MemberRole::owner},
                    {team[1], MemberRole::team_member},
                    {team[2], MemberRole::team_member}});
        // The size is tested again before each message, so the last conversation may end part-way
        // through when the requested number is reached.
        for (int n = 0; n < busy_conversation_messages && w.size() < messages; ++n) {
            // Ten messages an hour, five minutes apart: message 0 is at 8:00, message 37 at 11:35
            // and message 99 at 17:45. The times rise with n, stay within one day and come after
            // the opening at 7:00. More than 160 messages in a conversation would push the hour
            // past 23.
            auto const when = w.at(days, 8 + n / 10, (n % 10) * 5);
            if (orders && n % 2 == 0) {
                auto const& buyer = buyers[static_cast<std::size_t>(order) % std::size(buyers)];
                // Here n is even, so 1 + n % 4 yields a quantity of 1 or 3 in turn. The order
                // number is built from the id, 3200990000 for the first, and so lies beyond the
                // numbers written out in the story. The sum needs 64 bits, as 3200000000 does not
                // fit a 32-bit int.
                w.post(conversation, team[1],
                       content::OrderUploaded{
                           order,
                           merchant_order(std::to_string(3'200'000'000 + order), when, buyer.name,
                                          buyer.street, buyer.city, buyer.region, buyer.postal_code,
                                          {{"JC-MUG-SPK", "Speckled stoneware mug", 1 + n % 4, 2800}}, 895)},
                       when);
                ++order;
            } else if (orders) {
                w.post(conversation, team[1],
                       content::ConversationTextSent{
                           std::string(order_notes[static_cast<std::size_t>(n) % std::size(order_notes)])},
                       when);
            } else {
                w.post(conversation, team[static_cast<std::size_t>(n) % std::size(team)],
                       content::ConversationTextSent{
                           std::string(team_talk[static_cast<std::size_t>(n) % std::size(team_talk)])},
                       when);
            }
        }
    }
}

} // namespace

// Harbor Linen Co., Clara's store that Ada Moreau manages: its set-up,
// seen the same from both sides, and its team being configured.
void harbor_linen_story(WorldBuilder& w) {
    // Takes nothing from the builder about whose world it is, which is why merchant_world and
    // provider_world can both call it and get the same messages, store and groups. What only one
    // side sees is added by the callers: the fee bill in Clara's world, the activation
    // notification in Ada's.
    auto const& c = cast();
    auto const* clara = &c.clara;
    auto const* ada = &c.ada;
    auto const* tom = &c.tom;
    auto const harbor_store =
        store_definition(domain::StorePlatform::shopify, "Harbor Linen Co.", "https://harborlinen.example",
                         "Stonewashed linen bedding and table textiles.");
    // The build conversation starts with Clara alone; Ada joins only when she is selected. A null
    // author in the posts below stands for steps that none of the people wrote, such as the
    // creation of the store or the closing of the conversation.
    w.open(harbor_build, subject::BuildStore{harbor}, w.at(70, 10, 0), {{clara, MemberRole::owner}});
    w.post(harbor_build, nullptr, content::StoreCreated{harbor_store}, w.at(70, 10, 0));
    w.post(harbor_build, nullptr, content::StoreCategoryCatalogPresented{}, w.at(70, 10, 1));
    // The confirmed categories 3 and 1 come back in the candidates' lists and in the store record
    // at the end of this function. They are written out in each place, so a change here has to be
    // carried through by hand.
    w.post(harbor_build, clara, content::StoreCategoriesConfirmed{{3, 1}}, w.at(69, 9, 15));
    w.post(harbor_build, nullptr,
           content::OperationsManagerCandidatesPresented{{{ada->id, {3, 1}}, {c.maria.id, {3}}}},
           w.at(68, 9, 0));
    w.post(harbor_build, nullptr, content::OperationsManagerSelected{ada->id}, w.at(67, 14, 20));
    // Ada joins at the very time of her selection and before her first line at 15:00. Her role is
    // still the prospective one, because the agreement is not accepted until day 55.
    w.join(harbor_build, *ada, MemberRole::prospective_supervisor, w.at(67, 14, 20));
    Line const harbor_talk[] = {
        {67, 15, 0, ada, "Hello Clara, thanks for choosing me. I ran two linen stores on Shopify before."},
        {67, 15, 30, clara, "Great to have you. Launch goal is early spring; we have 40 SKUs."},
        {66, 10, 10, ada, "Understood. I'd like one fulfilment person from day one; I have someone in mind."},
        {61, 11, 0, ada, "Proposal coming today, covering listings, customer service and fulfilment."},
    };
    w.say(harbor_build, harbor_talk);
    // The id that post returns is kept because the answer has to name the proposal it belongs to.
    // The first figure is the share in hundredths of a percent and the second the monthly fee in
    // cents: 1500 and 45000 are 15% and $450.
    auto const first_proposal =
        w.post(harbor_build, ada,
               content::StoreServiceAgreementProposed{
                   {1500, 45000, "Full store operations: listings, customer service and fulfilment."}},
               w.at(60, 9, 30));
    // The false turns the first proposal down. It must be dated before Clara's explanation at
    // 10:05 and Ada's second offer, or the negotiation would read backwards.
    w.post(harbor_build, clara, content::StoreServiceAgreementResponded{first_proposal, false},
           w.at(58, 10, 0));
    Line const harbor_revision[] = {
        {58, 10, 5, clara, "Could we bring the fee down while sales ramp up? The share is fine."},
        {57, 9, 40, ada, "Sure: 12% share and $390 a month for the first quarter."},
    };
    w.say(harbor_build, harbor_revision);
    // Puts Ada's words into figures: 12% is 1200 and $390 is 39000. Bill 7004 in merchant_world
    // charges the same 39000, so a new fee has to be entered there as well.
    auto const second_proposal =
        w.post(harbor_build, ada,
               content::StoreServiceAgreementProposed{
                   {1200, 39000, "Full store operations for the first quarter; fee reviewed after 90 days."}},
               w.at(56, 9, 0));
    w.post(harbor_build, clara, content::StoreServiceAgreementResponded{second_proposal, true},
           w.at(55, 11, 30));
    w.post(harbor_build, nullptr, content::StoreCreationCompleted{harbor}, w.at(54, 9, 0));
    // Carries the same time as the completion message, so only the order of the two calls shows
    // that the closing comes last. The configuration conversation opens five minutes later.
    w.post(harbor_build, nullptr, content::ConversationClosed{}, w.at(54, 9, 0));

    // With the agreement accepted, Ada enters as supervisor from the start. This is a new
    // conversation with its own member list; nothing carries over from the role she held in the
    // build conversation.
    w.open(harbor_config, subject::StoreConfig{harbor}, w.at(54, 9, 5),
           {{clara, MemberRole::owner}, {ada, MemberRole::supervisor}});
    w.post(harbor_config, nullptr, content::StoreConfigurationStarted{harbor_store}, w.at(54, 9, 5));
    w.post(harbor_config, nullptr,
           content::StoreGroupCreated{
               store_group(511, domain::StoreGroupKind::main, "Harbor Linen team", {{ada->id, 10000}})},
           w.at(54, 9, 5));
    // Tom has to be a member before the shares name him: he joins at 13:00, the main group changes
    // at 13:05 and the order group follows at 13:06.
    w.join(harbor_config, *tom, MemberRole::team_member, w.at(50, 13, 0));
    // A change lists the whole group with its new shares, not just the newcomer. Shares are
    // hundredths of a percent and add up to 10000: Ada goes from 10000 to 7000 and Tom gets 3000.
    w.post(harbor_config, ada, content::StoreGroupMembersChanged{511, {{ada->id, 7000}, {tom->id, 3000}}},
           w.at(50, 13, 5));
    w.post(harbor_config, ada,
           content::StoreGroupCreated{
               store_group(512, domain::StoreGroupKind::orders, "Fulfilment", {{tom->id, 10000}})},
           w.at(50, 13, 6));
    // These lines are added after the posts above but fall between and after them in time, so it
    // is the dates that keep the story straight. Tom's greeting at 13:10 on day 50, for one, must
    // stay later than his joining at 13:00.
    Line const harbor_config_lines[] = {
        {54, 10, 0, ada, "Configuration started. I'll bring Tom in for fulfilment this week."},
        {50, 13, 10, tom, "Hi Clara, Tom here. I'll handle packing and returns."},
        {41, 16, 0, clara, "The first pallet of duvet covers arrives on the 14th."},
        {26, 10, 30, ada, "Product pages are 80% done. Waiting on the care-label photos."},
        {12, 9, 45, tom, "Packaging samples approved; recycled mailers with a linen tie."},
        {5, 14, 20, ada,
         "Everything is in place on my side. I'll activate the store once the last photos are in."},
    };
    w.say(harbor_config, harbor_config_lines);
    // Records where the set-up stands once the messages above have been told: the stage, the
    // conversation it is at and the confirmed categories. No StoreActivated message is posted for
    // this store, and the activation hint in Ada's world depends on that.
    w.store({harbor, harbor_store, "configuring_team", harbor_config, {3, 1}});
    // The groups are stored as they end up, after the changes told in the conversation: 7000 and
    // 3000, not the 10000 Ada began with. Message and record are written separately and have to be
    // kept equal by hand.
    w.group(harbor, store_group(511, domain::StoreGroupKind::main, "Harbor Linen team",
                                {{ada->id, 7000}, {tom->id, 3000}}));
    w.group(harbor, store_group(512, domain::StoreGroupKind::orders, "Fulfilment", {{tom->id, 10000}}));
}

// `messages` is a lower aim, not a limit: the told story is always built in full, and filler is
// added only if the story is shorter than that. A value of 0 gives the story alone.
World merchant_world(time::Timestamp today, std::size_t messages) {
    auto const& c = cast();
    WorldBuilder w(WorldRole::merchant, today, c.clara, "juniper-demo");
    auto const* clara = &c.clara;
    auto const* sam = &c.sam;
    auto const* lena = &c.lena;
    auto const* kenji = &c.kenji;
    auto const* tom = &c.tom;

    w.open_account(domain::UserRole::merchant, 120);
    w.notify(notice::Welcome{}, w.at(120, 9, 2));

    // ---- Juniper & Clay: active, run by Clara herself ------------------------
    auto const juniper_store = store_definition(
        domain::StorePlatform::etsy, "Juniper & Clay", "https://www.etsy.com/shop/JuniperAndClay",
        "Small-batch stoneware for everyday tables, glazed in earthy tones.");
    w.open(juniper_build, subject::BuildStore{juniper}, w.at(100, 10, 0), {{clara, MemberRole::owner}});
    w.post(juniper_build, nullptr, content::StoreCreated{juniper_store}, w.at(100, 10, 0));
    w.post(juniper_build, nullptr, content::StoreCategoryCatalogPresented{}, w.at(100, 10, 1));
    w.post(juniper_build, clara, content::StoreCategoriesConfirmed{{2, 1}}, w.at(99, 16, 40));
    // The build goes from the confirmed categories straight to completion, with no candidates,
    // selection or agreement in between, because Clara runs this store herself. The other stores
    // in this world go through or stop at those steps.
    w.post(juniper_build, nullptr, content::StoreCreationCompleted{juniper}, w.at(98, 9, 0));
    w.post(juniper_build, nullptr, content::ConversationClosed{}, w.at(98, 9, 0));

    // Clara is the supervisor here but the owner in the store's other conversations. This
    // conversation is the one about configuring the team, and she takes the place that Ada has at
    // Harbor Linen Co.
    w.open(juniper_config, subject::StoreConfig{juniper}, w.at(98, 9, 5), {{clara, MemberRole::supervisor}});
    w.post(juniper_config, nullptr, content::StoreConfigurationStarted{juniper_store}, w.at(98, 9, 5));
    w.post(juniper_config, nullptr,
           content::StoreGroupCreated{
               store_group(501, domain::StoreGroupKind::main, "Juniper & Clay team", {{clara->id, 10000}})},
           w.at(98, 9, 5));
    // Created without members, since Sam only joins a day later. The share change on day 96 gives
    // him the full 10000.
    w.post(juniper_config, nullptr,
           content::StoreGroupCreated{store_group(502, domain::StoreGroupKind::orders, "Order desk", {})},
           w.at(98, 9, 5));
    w.join(juniper_config, *sam, MemberRole::team_member, w.at(97, 11, 20));
    w.join(juniper_config, *lena, MemberRole::team_member, w.at(97, 11, 25));
    // The shares 6000, 2500 and 1500 are the 60/25/15 that Clara quotes in her line five minutes
    // later, and they add up to 10000. Both joins on day 97 have to come before this.
    w.post(juniper_config, clara,
           content::StoreGroupMembersChanged{501, {{clara->id, 6000}, {sam->id, 2500}, {lena->id, 1500}}},
           w.at(96, 14, 0));
    w.post(juniper_config, clara, content::StoreGroupMembersChanged{502, {{sam->id, 10000}}},
           w.at(96, 14, 2));
    // Activation at 8:30 precedes the store's working conversations, which open from 8:31 to 8:34
    // on the same day. Moving it later would have them exist before the store is live.
    w.post(juniper_config, clara, content::StoreActivated{}, w.at(95, 8, 30));
    w.post(juniper_config, clara,
           content::StoreGroupCreated{store_group(503, domain::StoreGroupKind::custom, "Product photos",
                                                  {{lena->id, 5000}, {clara->id, 5000}})},
           w.at(90, 13, 10));
    // The group is created as "Product photos" and renamed here, so its record further down has to
    // carry the new name. The id 503 stays the same through the rename and is what the team editor
    // hint uses.
    w.post(juniper_config, clara, content::StoreGroupRenamed{503, "Photo studio"}, w.at(60, 17, 45));
    Line const config_lines[] = {
        {97, 11, 30, clara,
         "Welcome aboard, Sam and Lena. Sam takes the order desk, Lena the listings and photos."},
        {97, 11, 42, sam, "Thanks Clara. I will check the Etsy order queue twice a day, 9:00 and 16:00."},
        {97, 12, 5, lena, "Happy to be here. I'll start with the glaze names in the titles."},
        {96, 14, 5, clara, "Shares are set: 60/25/15 for the main group. Shout if anything looks off."},
        {60, 17, 50, clara, "Renamed the photo group to Photo studio, it covers styling too now."},
        {3, 10, 15, clara,
         "I've invited Tom to help with the holiday rush; he knows our packaging from Harbor Linen."},
    };
    w.say(juniper_config, config_lines);
    auto const tom_invitation = w.next_id();
    // Tom is invited but neither joins nor answers in this world. The pending_invitation hint at
    // the end relies on that, so a join for him in this conversation would make the hint untrue.
    w.post(juniper_config, clara, content::StoreTeamInvitationIssued{tom_invitation, tom->id},
           w.at(3, 10, 16));

    w.open(juniper_team, subject::StoreDefault{juniper}, w.at(95, 8, 31),
           {{clara, MemberRole::owner}, {sam, MemberRole::team_member}, {lena, MemberRole::team_member}});
    // The figures in these lines are meant to agree with one another: 61 orders after 48 is a rise
    // of 27%. The dash is written as escaped UTF-8 bytes; a hex escape takes in all hex digits
    // that follow it, and the space after it ends it.
    Line const team_lines[] = {
        {94, 9, 12, clara,
         "Morning both! First full week live. Let's keep this thread for day-to-day things."},
        {94, 9, 40, lena, "New photos for the speckled mugs are up; I used the linen backdrop."},
        {87, 15, 3, sam,
         "Two buyers asked about dishwasher safety. I answered yes for the satin glaze, hand-wash for the "
         "crackle."},
        {87, 15, 20, clara, "Correct. Let's add that line to every crackle listing."},
        {73, 10, 8, lena,
         "Keywords for the serving bowls updated: stoneware bowl, salad bowl, handmade bowl."},
        {66, 11, 45, sam, "Weekly numbers: 48 orders, 1 return (chipped rim in transit), rating 4.9."},
        {52, 14, 30, clara,
         "Kiln firing on Thursday, so new stock lands Monday. Please hold the restock emails until then."},
        {45, 9, 55, sam, "Customs held one parcel to Canada, I opened a case with the carrier."},
        {38, 16, 12, lena, "Holiday banner drafts are in the shared folder \xE2\x80\x94 three options."},
        {38, 16, 40, clara, "Option two, please. The sage one."},
        {24, 10, 2, sam, "Weekly numbers: 61 orders (+27%), 2 returns, rating 4.8."},
        {17, 13, 15, lena, "Listing for the new ash-glaze plates is live."},
        {10, 9, 30, clara, "Reminder: the studio is closed on Friday, orders ship Monday."},
        {5, 11, 0, sam, "The Canada parcel was delivered after all!"},
        {2, 15, 42, lena,
         "Restock of the speckled mugs is photographed; listing goes live tomorrow morning."},
    };
    w.say(juniper_team, team_lines);

    w.open(juniper_orders, subject::StoreOrders{juniper}, w.at(95, 8, 32),
           {{clara, MemberRole::owner}, {sam, MemberRole::order_operator}});
    // Pairs an order with the id and day of its upload. `days` repeats the day given inside the
    // definition, so the two have to be changed together.
    struct OrderEntry {
        std::int64_t order_id;
        int days;
        domain::MerchantOrderDefinition definition;
    };
    // Each order has two numbers: the id that bills refer to, such as 880102, and the order number
    // as text, such as 3189204417, which Sam quotes in the conversation. The commission bills
    // below use 880102, 880121 and 880125.
    std::vector<OrderEntry> const orders = {
        {880102, 48,
         merchant_order("3189204417", w.at(48, 8, 12), "Alex Rivera", "12 Maple Street", "Portland", "OR",
                        "97205", {{"JC-MUG-SPK", "Speckled stoneware mug", 4, 2800}}, 895)},
        {880110, 34,
         merchant_order("3190551828", w.at(34, 19, 40), "Hannah Cole", "88 Harbor Lane", "Mystic", "CT",
                        "06355",
                        {{"JC-BWL-24", "Serving bowl, 24 cm", 1, 6400},
                         {"JC-MUG-SPK", "Speckled stoneware mug", 2, 2800}},
                        1295, "Gift wrap, please.")},
        {880121, 20,
         merchant_order("3191877203", w.at(20, 7, 55), "Diego Ramos", "410 Mesa Drive", "Tucson", "AZ",
                        "85701", {{"JC-PLT-ASH", "Ash-glaze dinner plate", 6, 3400}}, 1895)},
        {880125, 9,
         merchant_order("3192640011", w.at(9, 21, 5), "Priyanka Shah", "5 Elm Court", "Madison", "WI",
                        "53703", {{"JC-BWL-24", "Serving bowl, 24 cm", 2, 6400}}, 1295)},
        {880131, 4,
         merchant_order(
             "3193012876", w.at(4, 12, 30), "Margaret Osei", "27 Birch Road", "Asheville", "NC", "28801",
             {{"JC-MUG-SPK", "Speckled stoneware mug", 2, 2800}, {"JC-VSE-S", "Bud vase, small", 1, 2200}},
             895)},
    };
    for (auto const& entry : orders)
        w.post(juniper_orders, sam, content::OrderUploaded{entry.order_id, entry.definition},
               w.at(entry.days, 9, 10));
    // Each of Sam's lines follows its order by one day and repeats its content, for example six
    // ash plates for the order of day 20 and two serving bowls for that of day 9. Changing an
    // order above means checking its line here.
    Line const order_lines[] = {
        {47, 10, 0, sam, "Order 3189204417 packed with double padding; shipping label printed."},
        {33, 9, 20, sam, "Gift wrap done for Hannah's order, note card included."},
        {19, 8, 45, sam,
         "Six ash plates for Tucson: splitting into two boxes to stay under the weight band."},
        {19, 9, 2, clara, "Good call, thanks."},
        {8, 9, 15, sam, "The Madison order is waiting on the second serving bowl from the kiln."},
        {3, 14, 5, sam, "Asheville order shipped with USPS, tracking sent to the buyer."},
    };
    w.say(juniper_orders, order_lines);

    w.open(juniper_listings, subject::StoreListings{juniper}, w.at(95, 8, 33),
           {{clara, MemberRole::owner}, {lena, MemberRole::team_member}});
    Line const listing_lines[] = {
        {93, 10, 30, lena, "Draft titles for the first 12 listings are ready for review."},
        {93, 11, 2, clara,
         "Looks great. Keep \"handmade\" out of the first three words, Etsy search prefers the item first."},
        {59, 14, 18, lena, "Updated 14 listings with the new shipping profile (free over $75)."},
        {16, 15, 40, lena,
         "Ash-glaze plates: 4 photos each, dimensions in the first line of the description."},
        {6, 10, 5, clara, "Please add the bud vase in two sizes before the weekend."},
    };
    w.say(juniper_listings, listing_lines);

    w.open(juniper_tasks, subject::StoreTasks{juniper}, w.at(95, 8, 34),
           {{clara, MemberRole::owner}, {sam, MemberRole::team_member}, {lena, MemberRole::team_member}});
    Line const task_lines[] = {
        {80, 9, 0, clara, "Task: photograph the autumn glaze test tiles (Lena, by Friday)."},
        {78, 17, 30, lena, "Done, 9 tiles in the shared folder."},
        {14, 9, 0, clara, "Task: answer the wholesale inquiry from the caf\xC3\xA9 in Burlington (Sam)."},
        {13, 16, 10, sam, "Sent prices for 48 mugs and 24 plates, they will reply next week."},
    };
    w.say(juniper_tasks, task_lines);

    w.store({juniper, juniper_store, "active", juniper_config, {2, 1}});
    // End state of the team after the share changes and the rename told above. The hints for the
    // team editor name 501 and 503, so both groups must stay.
    w.group(juniper, store_group(501, domain::StoreGroupKind::main, "Juniper & Clay team",
                                 {{clara->id, 6000}, {sam->id, 2500}, {lena->id, 1500}}));
    w.group(juniper, store_group(502, domain::StoreGroupKind::orders, "Order desk", {{sam->id, 10000}}));
    w.group(juniper, store_group(503, domain::StoreGroupKind::custom, "Photo studio",
                                 {{lena->id, 5000}, {clara->id, 5000}}));

    harbor_linen_story(w);

    // ---- Copper Kettle Kitchen: Kenji's proposal waits for Clara ------------------
    auto const copper_store = store_definition(domain::StorePlatform::amazon, "Copper Kettle Kitchen",
                                               "https://www.amazon.com/s?me=COPPERKETTLE",
                                               "Enamel cookware and kitchen textiles for small kitchens.");
    w.open(copper_build, subject::BuildStore{copper}, w.at(33, 10, 0), {{clara, MemberRole::owner}});
    w.post(copper_build, nullptr, content::StoreCreated{copper_store}, w.at(33, 10, 0));
    w.post(copper_build, nullptr, content::StoreCategoryCatalogPresented{}, w.at(33, 10, 1));
    w.post(copper_build, clara, content::StoreCategoriesConfirmed{{1, 3}}, w.at(32, 8, 50));
    // Both candidates cover only categories that Clara confirmed the day before: Kenji 1, Maria 1
    // and 3.
    w.post(copper_build, nullptr,
           content::OperationsManagerCandidatesPresented{{{kenji->id, {1}}, {c.maria.id, {1, 3}}}},
           w.at(31, 9, 0));
    w.post(copper_build, nullptr, content::OperationsManagerSelected{kenji->id}, w.at(27, 16, 0));
    w.join(copper_build, *kenji, MemberRole::prospective_supervisor, w.at(27, 16, 0));
    Line const copper_lines[] = {
        {27, 16, 30, kenji,
         "Hi Clara, Kenji here. I manage three Amazon kitchen stores; happy to help with this one."},
        {26, 9, 5, clara, "Welcome Kenji. Main worry: Amazon's listing rules for enamel cookware."},
        {25, 11, 20, kenji, "I have templates for that. Do you already have UPCs for the 18 products?"},
        {24, 10, 0, clara, "Yes, all of them. I'll share the spreadsheet."},
        {15, 14, 45, kenji, "Spreadsheet looks good. Two products need a Prop 65 note."},
        {9, 17, 10, kenji,
         "Here is my proposal: 10% of revenue and $350 a month, covering listings and customer service."},
    };
    w.say(copper_build, copper_lines);
    // Left without an answer, which keeps the store at selecting a manager and gives the
    // notification of 9:01 its subject. The figures are Kenji's 10% and $350 from the day before,
    // as 1000 and 35000.
    w.post(copper_build, kenji,
           content::StoreServiceAgreementProposed{
               {1000, 35000,
                "Listings, Amazon compliance and customer service; fulfilment stays with the merchant."}},
           w.at(8, 9, 0));
    w.store({copper, copper_store, "selecting_manager", copper_build, {1, 3}});

    // ---- Fern & Fable Books: categories to confirm -----------------------------------
    auto const fern_store = store_definition(domain::StorePlatform::e_bay, "Fern & Fable Books",
                                             "https://www.ebay.com/str/fernandfable", std::nullopt);
    w.open(fern_build, subject::BuildStore{fern}, w.at(4, 11, 0), {{clara, MemberRole::owner}});
    w.post(fern_build, nullptr, content::StoreCreated{fern_store}, w.at(4, 11, 0));
    w.post(fern_build, nullptr, content::StoreCategoryCatalogPresented{}, w.at(4, 11, 1));
    // The categories are empty because the conversation ends at the catalog, with no
    // StoreCategoriesConfirmed message. The missing description is passed as nullopt above, so
    // this store also covers that case.
    w.store({fern, fern_store, "configuring_categories", fern_build, {}});

    // ---- notifications: one of each kind ------------------------------------------
    w.notify(
        notice::UserDisabled{"The assistant account warehouse@juniperclay.example was disabled after 90 days "
                             "without a sign-in."},
        w.at(34, 8, 0));
    w.notify(notice::ConversationAccessLost{27}, w.at(21, 9, 0));
    w.notify(notice::CertificationResultAvailable{w.next_id()}, w.at(15, 12, 0));
    w.notify(notice::FundsActionRequired{{125000, "USD"}, {84217, "USD"}}, w.at(12, 7, 30));
    w.notify(notice::StoreActionRequired{copper,
                                         "Review the service agreement that Kenji Sato proposed for Copper "
                                         "Kettle Kitchen."},
             w.at(8, 9, 1));
    // Elements in braces are evaluated from left to right, so the two ids are drawn in a fixed
    // order. As plain function arguments their order would be up to the compiler.
    w.notify(notice::OrderMappingRequiresAttention{w.next_id(), w.next_id()}, w.at(4, 12, 35));

    // ---- bills: each category of the merchant's filter, with their histories ------------
    w.credit_limit(100000, w.at(110, 9, 0));
    w.credit_limit(150000, w.at(40, 9, 0));
    // In the updates below, money coming in is positive and charges are negative. Bill ids do not
    // follow the dates: 7010 is the earliest bill and 7003 one of the latest.
    w.bill(7010, billed::Deposit{w.next_id()}, w.at(110, 10, 0));
    w.bill_update(7010, event::Settled{}, 50000, 0, w.at(110, 10, 5));
    w.bill(7014, billed::Adjustment{w.next_id()}, w.at(100, 12, 0));
    w.bill_update(7014, event::Adjusted{"Chargeback fee"}, -1500, 0, w.at(100, 12, 0));
    w.bill(7009, billed::Task{3288}, w.at(75, 9, 0));
    w.bill_update(7009, event::TaskApproved{}, -2500, 0, w.at(75, 9, 0));
    w.bill_update(7009, event::Settled{}, -2500, 0, w.at(74, 9, 0));
    w.bill(7001, billed::FixedServiceFee{juniper}, w.at(62, 6, 0));
    w.bill_update(7001, event::Settled{}, -4900, 0, w.at(62, 6, 0));
    w.bill(7007, billed::Commission{880102}, w.at(48, 9, 20));
    // The last figure is the amount held: 1275 while the commission is frozen, 0 once it is
    // settled. The first figure stays at -1275 in both updates, so an update states where the bill
    // stands and not a difference.
    w.bill_update(7007, event::FundsFrozen{}, -1275, 1275, w.at(48, 9, 20));
    w.bill_update(7007, event::Settled{}, -1275, 0, w.at(45, 6, 0));
    // Names the bill it refunds, 7007, and not an order. It gives back the full 1275 and is dated
    // one day after that bill was settled.
    w.bill(7012, billed::Refund{7007}, w.at(44, 10, 0));
    w.bill_update(7012, event::Refunded{}, 1275, 0, w.at(44, 10, 0));
    w.bill(7011, billed::Deposit{w.next_id()}, w.at(40, 10, 0));
    w.bill_update(7011, event::Settled{}, 25000, 0, w.at(40, 10, 0));
    w.bill(7002, billed::FixedServiceFee{juniper}, w.at(35, 6, 0));
    w.bill_update(7002, event::Settled{}, -4900, 0, w.at(35, 6, 0));
    w.bill(7004, billed::FixedServiceFee{harbor}, w.at(25, 6, 0));
    w.bill_update(7004, event::Settled{}, -39000, 0, w.at(25, 6, 0));
    w.bill(7005, billed::Commission{880121}, w.at(20, 9, 20));
    w.bill_update(7005, event::FundsFrozen{}, -1860, 1860, w.at(20, 9, 20));
    w.bill_update(7005, event::Settled{}, -1860, 0, w.at(17, 6, 0));
    w.bill(7008, billed::Task{3301}, w.at(14, 9, 5));
    w.bill_update(7008, event::TaskApproved{}, -4500, 0, w.at(14, 9, 5));
    w.bill_update(7008, event::Settled{}, -4500, 0, w.at(13, 16, 15));
    w.bill(7006, billed::Commission{880125}, w.at(9, 9, 20));
    // No Settled update follows, so this commission stays frozen with 2430 held, unlike 7005 and
    // 7007.
    w.bill_update(7006, event::FundsFrozen{}, -2430, 2430, w.at(9, 9, 20));
    w.bill(7013, billed::Adjustment{w.next_id()}, w.at(5, 8, 0));
    w.bill_update(7013, event::Adjusted{"Platform fee correction"}, 350, 0, w.at(5, 8, 0));
    w.bill(7003, billed::FixedServiceFee{juniper}, w.at(5, 6, 0));
    w.bill_update(7003, event::Settled{}, -4900, 0, w.at(5, 6, 0));

    // Comes after everything else so that w.size() counts the whole story. The test also protects
    // the unsigned subtraction in busy_year.
    if (messages > w.size()) busy_year(w, messages);

    // Has to be a reference, since a copy would lose the values. Each counter lies above the ids
    // used in the story: 51 for conversations, 4104 for stores, 512 for groups and 880131 for
    // orders. The filler is not covered by them, as it has its own high range.
    auto& state = w.state();
    state.next_conversation = 61;
    state.next_store = 4105;
    state.next_group = 520;
    state.next_order = 880140;
    w.hint("pending_invitation",
           object({{"conversation_id", number(juniper_config)}, {"invitee", person_value(*tom)}}));
    // A contact who is not yet on Juniper & Clay's team.
    w.hint("invitable_contact", person_value(*kenji));
    // The group ids are literals that must match the groups recorded above: 501 is the main group
    // and 503 the custom one.
    w.hint("team_editor", object({{"store_id", number(juniper)},
                                  {"conversation_id", number(juniper_config)},
                                  {"main_group_id", number(501)},
                                  {"custom_group_id", number(503)}}));
    w.hint("text_conversation",
           object({{"store_id", number(juniper)}, {"conversation_id", number(juniper_team)}}));
    // Sam is a member of this conversation from its opening, so he can plausibly write in it while
    // Clara is looking.
    w.hint("realtime", object({{"conversation_id", number(juniper_team)}, {"author", person_value(*sam)}}));
    return w.finish();
}

} // namespace storvane::test_support::world
