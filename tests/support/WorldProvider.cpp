// The provider's world: Ada Moreau, operations manager of two stores
// (Harbor Linen Co. waits for her to activate it; Saltmarsh Candles is
// active), chosen as the prospective manager of Bluebird Ceramics (she is to
// propose a service agreement), invited by Kenji Sato to the team of
// Tidewater Outfitters, with three contacts and three certification
// applications: one approved, one rejected, one under review.

#include "WorldBuilder.h"

namespace storvane::test_support::world {

namespace {

namespace notice = domain::notification;
namespace event = domain::bill_event;
namespace billed = domain::bill_category;

// harbor and harbor_config must equal the values in WorldMerchant.cpp, because harbor_linen_story
// creates that store and conversation with its own constants. Here they serve only the
// notification and the activation hint.
constexpr std::int64_t harbor = 4102, saltmarsh = 4105, bluebird = 4106, tidewater = 4107;
constexpr std::int64_t harbor_config = 32;
constexpr std::int64_t saltmarsh_build = 34, saltmarsh_config = 35, saltmarsh_team = 36,
                       saltmarsh_orders = 37;
constexpr std::int64_t bluebird_build = 45;
constexpr std::int64_t kenji_contact = 71, maria_contact = 72, noor_contact = 73;
// Neither id is used to open anything in this function; they only feed the hint near the end. They
// have to agree with the application under review that certifications() supplies.
constexpr std::int64_t review_open = 81, certification_open = 9002;

} // namespace

World provider_world(time::Timestamp today) {
    auto const& c = cast();
    WorldBuilder w(WorldRole::provider, today, c.ada, "moreau-demo");
    auto const* ada = &c.ada;
    auto const* owen = &c.owen;
    auto const* priya = &c.priya;
    auto const* kenji = &c.kenji;
    auto const* maria = &c.maria;
    auto const* noor = &c.noor;
    auto const* rosa = &c.rosa;

    w.open_account(domain::UserRole::provider, 150);
    w.notify(notice::Welcome{}, w.at(150, 9, 2));

    // ---- certifications: Ada's own -------------------------------------------------------
    for (auto const& certification : certifications()) {
        // Compares addresses, not names or ids, so the applicant has to point to the very Person
        // that cast() returns here. An equal copy would be skipped and Ada's applications would be
        // missing.
        if (certification.applicant != ada) continue;
        certification_story(w, certification);
        if (certification.status == domain::CertificationStatus::approved)
            w.notify(notice::CertificationResultAvailable{w.next_id()}, w.at(certification.days - 4, 10, 1));
    }

    // ---- stores -----------------------------------------------------------------------
    harbor_linen_story(w);

    // Kept in a variable because the same definition goes into the creation message, the
    // configuration message, Noor's invitation and the store record.
    auto const saltmarsh_store = store_definition(domain::StorePlatform::etsy, "Saltmarsh Candles",
                                                  "https://www.etsy.com/shop/SaltmarshCandles",
                                                  "Hand-poured soy candles with coastal scents.");
    w.open(saltmarsh_build, subject::BuildStore{saltmarsh}, w.at(125, 10, 0), {{owen, MemberRole::owner}});
    w.post(saltmarsh_build, nullptr, content::StoreCreated{saltmarsh_store}, w.at(125, 10, 0));
    w.post(saltmarsh_build, nullptr, content::StoreCategoryCatalogPresented{}, w.at(125, 10, 1));
    w.post(saltmarsh_build, owen, content::StoreCategoriesConfirmed{{4, 8}}, w.at(124, 9, 0));
    w.post(saltmarsh_build, nullptr, content::OperationsManagerCandidatesPresented{{{ada->id, {4, 8}}}},
           w.at(124, 9, 1));
    // Ada is the only candidate here. She is selected and joins at the same time, four days before
    // her proposal, in the same order of steps as at Harbor Linen Co.
    w.post(saltmarsh_build, nullptr, content::OperationsManagerSelected{ada->id}, w.at(122, 11, 0));
    w.join(saltmarsh_build, *ada, MemberRole::prospective_supervisor, w.at(122, 11, 0));
    // The returned id links Owen's answer to this proposal. The figures read as 15% and $300 a
    // month: 1500 hundredths of a percent and 30000 cents.
    auto const saltmarsh_proposal =
        w.post(saltmarsh_build, ada,
               content::StoreServiceAgreementProposed{
                   {1500, 30000, "Store operations, listings and order handling."}},
               w.at(118, 10, 0));
    w.post(saltmarsh_build, owen, content::StoreServiceAgreementResponded{saltmarsh_proposal, true},
           w.at(117, 9, 0));
    w.post(saltmarsh_build, nullptr, content::StoreCreationCompleted{saltmarsh}, w.at(110, 9, 0));
    w.post(saltmarsh_build, nullptr, content::ConversationClosed{}, w.at(110, 9, 0));

    w.open(saltmarsh_config, subject::StoreConfig{saltmarsh}, w.at(110, 9, 0),
           {{owen, MemberRole::owner}, {ada, MemberRole::supervisor}});
    w.post(saltmarsh_config, nullptr, content::StoreConfigurationStarted{saltmarsh_store}, w.at(110, 9, 0));
    w.post(saltmarsh_config, nullptr,
           content::StoreGroupCreated{
               store_group(521, domain::StoreGroupKind::main, "Saltmarsh team", {{ada->id, 10000}})},
           w.at(110, 9, 0));
    // The team and order conversations open one and two minutes after this activation. Ada is
    // still the only member of the main group at this point; Noor comes two weeks later.
    w.post(saltmarsh_config, ada, content::StoreActivated{}, w.at(104, 10, 0));
    // Closes the thread told in the contact conversation further down: Ada asks on day 95, invites
    // on day 92, Noor accepts on day 91 and joins here on day 90. Moving one of these dates means
    // checking the others.
    w.join(saltmarsh_config, *noor, MemberRole::team_member, w.at(90, 12, 0));
    w.post(saltmarsh_config, ada, content::StoreGroupMembersChanged{521, {{ada->id, 6000}, {noor->id, 4000}}},
           w.at(90, 12, 5));
    w.post(saltmarsh_config, ada,
           content::StoreGroupCreated{
               store_group(522, domain::StoreGroupKind::custom, "Scent lab", {{noor->id, 10000}})},
           w.at(85, 15, 0));
    Line const saltmarsh_config_lines[] = {
        {110, 9, 30, owen, "Welcome Ada! The shop has 26 scents; the winter range launches in October."},
        {104, 10, 5, ada, "The store is active. Orders, listings and tasks are open."},
        {90, 12, 10, ada, "Noor joins for scent development and the product pages."},
        {90, 13, 0, noor, "Hi Owen, looking forward to the winter range!"},
    };
    w.say(saltmarsh_config, saltmarsh_config_lines);
    w.store({saltmarsh, saltmarsh_store, "active", saltmarsh_config, {4, 8}});
    // End state after Noor's arrival, with shares of 6000 and 4000 that add up to 10000 as in the
    // message of day 90. Both are written by hand and have to stay equal.
    w.group(saltmarsh, store_group(521, domain::StoreGroupKind::main, "Saltmarsh team",
                                   {{ada->id, 6000}, {noor->id, 4000}}));
    w.group(saltmarsh, store_group(522, domain::StoreGroupKind::custom, "Scent lab", {{noor->id, 10000}}));

    w.open(saltmarsh_team, subject::StoreDefault{saltmarsh}, w.at(104, 10, 1),
           {{owen, MemberRole::owner}, {ada, MemberRole::supervisor}, {noor, MemberRole::team_member}});
    Line const saltmarsh_team_lines[] = {
        {80, 9, 0, owen, "The cedar & sea salt candle sold out in two days!"},
        {80, 9, 20, ada, "I'll raise the next pour to 120 units and add a waitlist note."},
        {52, 14, 0, noor, "Test burn of the fig leaf blend: 42 hours, clean pool, no tunnelling."},
        {31, 10, 30, owen, "Can we have the winter photos by the 1st?"},
        {30, 16, 45, ada, "Yes, the shoot is booked for the 27th."},
        {11, 11, 15, noor, "Winter listings are drafted; 8 new scents."},
        {3, 9, 50, owen, "Weekly numbers look great: 74 orders, no returns."},
    };
    w.say(saltmarsh_team, saltmarsh_team_lines);

    w.open(saltmarsh_orders, subject::StoreOrders{saltmarsh}, w.at(104, 10, 2),
           {{owen, MemberRole::owner}, {ada, MemberRole::order_operator}});
    // The order is dated 18:00, uploaded at 18:05 and followed by commission bill 8105 at 18:10,
    // which refers to it as 881201. The second order keeps the same five-minute steps with bill
    // 8106.
    w.post(saltmarsh_orders, owen,
           content::OrderUploaded{
               881201,
               merchant_order("3195517700", w.at(12, 18, 0), "Julia Brooks", "9 Dune Road", "Cape May", "NJ",
                              "08204", {{"SM-CDR-8", "Cedar & sea salt candle, 8 oz", 3, 2400}}, 695)},
           w.at(12, 18, 5));
    w.post(saltmarsh_orders, owen,
           content::OrderUploaded{881207, merchant_order("3195890412", w.at(5, 20, 30), "Ethan Park",
                                                         "301 Lake Street", "Duluth", "MN", "55802",
                                                         {{"SM-FIG-8", "Fig leaf candle, 8 oz", 2, 2400},
                                                          {"SM-GFT-3", "Travel tin gift set", 1, 3600}},
                                                         695, "Please include a gift receipt.")},
           w.at(5, 20, 35));
    Line const saltmarsh_order_lines[] = {
        {11, 9, 0, ada, "Cape May order packed; three candles in the pulp insert."},
        {4, 10, 10, ada, "Gift receipt added for the Duluth order, shipping today."},
    };
    w.say(saltmarsh_orders, saltmarsh_order_lines);

    // ---- Bluebird Ceramics: Ada is to propose her service agreement ---------------------
    auto const bluebird_store =
        store_definition(domain::StorePlatform::shopify, "Bluebird Ceramics",
                         "https://bluebirdceramics.example", "Wheel-thrown porcelain in blues and whites.");
    w.open(bluebird_build, subject::BuildStore{bluebird}, w.at(9, 10, 0), {{priya, MemberRole::owner}});
    w.post(bluebird_build, nullptr, content::StoreCreated{bluebird_store}, w.at(9, 10, 0));
    w.post(bluebird_build, nullptr, content::StoreCategoryCatalogPresented{}, w.at(9, 10, 1));
    w.post(bluebird_build, priya, content::StoreCategoriesConfirmed{{2}}, w.at(8, 12, 0));
    w.post(bluebird_build, nullptr,
           content::OperationsManagerCandidatesPresented{{{ada->id, {2}}, {c.lena.id, {2}}}}, w.at(8, 12, 1));
    // The story stops before any StoreServiceAgreementProposed message, and the
    // agreement_to_propose hint depends on that. Ada is only a prospective supervisor, and this
    // function adds no store record for Bluebird Ceramics.
    w.post(bluebird_build, nullptr, content::OperationsManagerSelected{ada->id}, w.at(7, 15, 30));
    w.join(bluebird_build, *ada, MemberRole::prospective_supervisor, w.at(7, 15, 30));
    Line const bluebird_lines[] = {
        {7, 16, 0, priya, "Hi Ada! I'd love your help launching on Shopify. About 30 pieces to start."},
        {6, 9, 30, ada, "Hello Priya, lovely work. Do you ship the large platters yourself?"},
        {6, 11, 10, priya, "Yes, from the studio. I only need help with listings and customer questions."},
        {2, 17, 30, priya, "Whenever you're ready, please send your proposal."},
    };
    w.say(bluebird_build, bluebird_lines);

    // ---- contacts: an open invitation, an answered one, a chat --------------------------
    w.open(kenji_contact, subject::ProviderContact{}, w.at(60, 9, 0),
           {{ada, MemberRole::contact}, {kenji, MemberRole::contact}});
    Line const kenji_lines[] = {
        {60, 9, 10, kenji, "Hi Ada, Kenji from the Amazon kitchen stores. We met at the seller meetup."},
        {60, 10, 0, ada, "Hi Kenji! Of course, good to hear from you."},
        {1, 15, 0, kenji, "I'm building the team for Tidewater Outfitters and would love you on listings."},
    };
    w.say(kenji_contact, kenji_lines);
    auto const tidewater_store = store_definition(domain::StorePlatform::amazon, "Tidewater Outfitters",
                                                  "https://www.amazon.com/s?me=TIDEWATER",
                                                  "Outdoor and garden gear for coastal homes.");
    // Stays unanswered, in contrast to Noor's invitation below, so that the invitation hint has
    // something open to point to. A response here would make the hint untrue.
    w.post(kenji_contact, kenji, content::StoreTeamInvitation{tidewater, tidewater_store}, w.at(1, 15, 2));

    w.open(noor_contact, subject::ProviderContact{}, w.at(95, 9, 0),
           {{ada, MemberRole::contact}, {noor, MemberRole::contact}});
    Line const noor_lines[] = {
        {95, 9, 5, ada, "Hi Noor, I'm looking for a scent developer for Saltmarsh Candles. Interested?"},
        {94, 18, 0, noor, "Very! Send the invitation over."},
    };
    w.say(noor_contact, noor_lines);
    // The id is kept for the next line, where Noor's answer has to name the invitation it accepts.
    auto const noor_invitation =
        w.post(noor_contact, ada, content::StoreTeamInvitation{saltmarsh, saltmarsh_store}, w.at(92, 9, 0));
    w.post(noor_contact, noor, content::StoreTeamInvitationResponded{noor_invitation, true}, w.at(91, 8, 30));

    w.open(maria_contact, subject::ProviderContact{}, w.at(40, 9, 0),
           {{ada, MemberRole::contact}, {maria, MemberRole::contact}});
    Line const maria_lines[] = {
        {40, 9, 5, maria, "Ada, do you know a good supplier for linen tea towels?"},
        {40, 11, 30, ada, "Try Northwind's textile range; Jonas answers within a day."},
        {21, 14, 0, maria, "Ordered samples, thank you!"},
        {1, 10, 20, maria, "The samples arrived and they're lovely. I owe you a coffee."},
    };
    w.say(maria_contact, maria_lines);

    // ---- notifications ------------------------------------------------------------------
    w.notify(notice::ConversationAccessLost{38}, w.at(44, 8, 0));
    // Dated ten minutes after Ada's last line in harbor_linen_story, where she says that all is in
    // place on her side. The two belong together and should move together.
    w.notify(notice::StoreActionRequired{harbor,
                                         "Harbor Linen Co. is configured and waits for you to activate it."},
             w.at(5, 14, 30));

    // ---- bills: revenue shares, withdrawals, a refund and an adjustment ------------------
    w.bill(8101, billed::Commission{880950}, w.at(100, 9, 0));
    // For the provider a commission is income, so the amount is positive. All of it is held when
    // the order is paid, 41200 of 41200, and the held part drops to 0 on release seven days later.
    w.bill_update(8101, event::OrderPaid{}, 41200, 41200, w.at(100, 9, 0));
    w.bill_update(8101, event::FundsReleased{}, 41200, 0, w.at(93, 9, 0));
    w.bill(8102, billed::Withdrawal{w.next_id()}, w.at(70, 10, 0));
    w.bill_update(8102, event::WithdrawalRequested{}, -30000, 30000, w.at(70, 10, 0));
    w.bill_update(8102, event::WithdrawalCompleted{}, -30000, 0, w.at(68, 10, 0));
    w.bill(8103, billed::Commission{881100}, w.at(50, 9, 0));
    w.bill_update(8103, event::OrderPaid{}, 38650, 38650, w.at(50, 9, 0));
    w.bill_update(8103, event::FundsReleased{}, 38650, 0, w.at(43, 9, 0));
    // Refers to commission bill 8103 and takes back 2900 of its 38650. It is a bill of its own, so
    // the figures of 8103 stay as they are.
    w.bill(8104, billed::Refund{8103}, w.at(41, 12, 0));
    w.bill_update(8104, event::Refunded{}, -2900, 0, w.at(41, 12, 0));
    w.bill(8105, billed::Commission{881201}, w.at(12, 18, 10));
    w.bill_update(8105, event::OrderPaid{}, 1215, 1215, w.at(12, 18, 10));
    w.bill_update(8105, event::FundsReleased{}, 1215, 0, w.at(5, 9, 0));
    w.bill(8106, billed::Commission{881207}, w.at(5, 20, 40));
    // Remains unreleased: the other commissions are released seven days after payment, and this
    // order was paid only five days back. It keeps 1350 held.
    w.bill_update(8106, event::OrderPaid{}, 1350, 1350, w.at(5, 20, 40));
    w.bill(8107, billed::Withdrawal{w.next_id()}, w.at(10, 10, 0));
    w.bill_update(8107, event::WithdrawalRequested{}, -50000, 50000, w.at(10, 10, 0));
    // Both figures return to 0, so nothing is taken and nothing is held any more. This shows that
    // an update gives the resulting amounts: as a difference, 0 would leave the 50000 of the
    // request in place.
    w.bill_update(8107, event::WithdrawalRejected{"The bank account name does not match the account holder."},
                  0, 0, w.at(9, 15, 0));
    w.bill(8108, billed::Adjustment{w.next_id()}, w.at(3, 8, 0));
    w.bill_update(8108, event::Adjusted{"Referral bonus"}, 2500, 0, w.at(3, 8, 0));

    // The counters must stay above the ids told here: 81 for conversations, 9002 for
    // certifications, 522 for groups and 881207 for orders. A new entry beyond one of them has to
    // raise it.
    auto& state = w.state();
    state.next_conversation = 91;
    state.next_certification = 9003;
    state.next_group = 530;
    state.next_order = 881300;
    // Providers whom the add-contact dialog can find.
    w.know(c.lena);
    w.know(c.felix);
    w.hint("invitation", object({{"conversation_id", number(kenji_contact)},
                                 {"store_id", number(tidewater)},
                                 {"store_name", text(tidewater_store.name)},
                                 {"from", person_value(*kenji)}}));
    w.hint("agreement_to_propose", object({{"conversation_id", number(bluebird_build)},
                                           {"store_id", number(bluebird)},
                                           {"merchant", person_value(*priya)}}));
    w.hint("activation", object({{"conversation_id", number(harbor_config)}, {"store_id", number(harbor)}}));
    // Lena is made known to the world but has no contact conversation with Ada, which is what
    // leaves her free to be added. Opening one for her above would spoil this hint.
    w.hint("addable_contact", person_value(c.lena));
    w.hint("text_conversation",
           object({{"conversation_id", number(maria_contact)}, {"with", person_value(*maria)}}));
    w.hint("certification_in_review", object({{"conversation_id", number(review_open)},
                                              {"certification_id", number(certification_open)},
                                              {"reviewer", person_value(*rosa)}}));
    // Plain text that no code here ties to the approved application, so it has to be changed by
    // hand along with it.
    w.hint("approved_qualification", text("Listing specialist"));
    // Owen is the author because he is a member of the team conversation and not the person whose
    // world this is.
    w.hint("realtime",
           object({{"conversation_id", number(saltmarsh_team)}, {"author", person_value(*owen)}}));
    return w.finish();
}

} // namespace storvane::test_support::world
