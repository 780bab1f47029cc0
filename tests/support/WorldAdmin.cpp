// The administrator's world: Rosa Lindqvist, with certification
// applications in every status (hers and Ines Duarte's), the review
// conversations of her own, the category catalogue and the contact form's
// inquiries.

#include "WorldBuilder.h"
#include "domain/Codecs.h"

namespace storvane::test_support::world {

namespace {

// Needed because a string literal or view does not convert implicitly to an optional string inside
// the braced lists below.
std::optional<std::string> some(std::string_view text) {
    return std::string(text);
}

} // namespace

// Fills a WorldBuilder and lets it finish the world. The certifications go into the builder's
// state as well as into the summary, while the inquiries are written into the finished world at
// the end.
World admin_world(time::Timestamp today) {
    auto const& c = cast();
    WorldBuilder w(WorldRole::admin, today, c.rosa, "lindqvist-demo");
    auto const* rosa = &c.rosa;

    // 200 days back lies before the oldest application, at 140 days, so the account's own messages
    // come first in the inbox.
    w.open_account(domain::UserRole::admin, 200);

    auto& state = w.state();
    for (auto const& entry : certifications()) {
        // Comparing addresses is enough, because the certifications point into the single Cast
        // that cast() returns. A pending entry has a null reviewer and so is not hers.
        bool const mine = entry.reviewer == rosa;
        state.certifications.push_back({entry.certification_id, entry.conversation_id, entry.applicant->id,
                                        entry.applicant->profile, entry.application, entry.status,
                                        w.at(entry.days, 10, 0), mine});
        // Makes the applicant's profile part of the world even where the review belongs to
        // somebody else and no conversation of hers would bring it in.
        w.know(*entry.applicant);
        // The reviews of her own are conversations of her inbox.
        if (mine) certification_story(w, entry);
    }

    // Newest first, with ids falling as the days grow: 501 is from yesterday, 496 from 33 days
    // ago.
    std::vector<domain::ContactInquiry> const inquiries = {
        {501, "Hannah Cole", "hannah@colehome.example", std::nullopt, domain::PreferredContact::email,
         domain::BusinessStage::planning_first_store,
         some("I make linen aprons and want to open my first shop."), w.at(1, 16, 40)},
        {500, "Marcus Reid", "marcus.reid@example.com", some("+1 503 555 0142"),
         domain::PreferredContact::phone, domain::BusinessStage::managing_multiple_stores,
         some("We run four Amazon stores and need an operations manager for two of them."), w.at(2, 11, 5)},
        {499, "Yuki Tanaka", "yuki@tanakatea.example", std::nullopt, domain::PreferredContact::email,
         domain::BusinessStage::selling_online, std::nullopt, w.at(4, 8, 30)},
        {498, "Sofia Rossi", "sofia@rossiceramica.example", some("+39 055 555 0199"),
         domain::PreferredContact::email, domain::BusinessStage::selling_online,
         some("Can a supplier from Italy join Storvane? We ship to the US weekly."), w.at(9, 13, 20)},
        {497, "Daniel Okoro", "d.okoro@example.com", some("+1 212 555 0117"), domain::PreferredContact::phone,
         domain::BusinessStage::planning_first_store,
         some("Looking for help choosing between Etsy and Shopify."), w.at(15, 17, 0)},
        {496, "Grace Lin", "grace@linpaperco.example", std::nullopt, domain::PreferredContact::email,
         domain::BusinessStage::managing_multiple_stores,
         some("Do you offer bookkeeping for multi-store sellers?"), w.at(33, 10, 10)},
    };

    json::Value::Array certification_facts;
    std::map<std::string, std::int64_t> by_status;
    for (auto const& item : state.certifications) {
        // Takes the status name from the program's own writer, so the summary spells it as the
        // service does.
        auto const status = json::parse_value(json::to_json(item.status)).value_or(json::Value());
        // A sorted map keeps the order of the counts the same on each run. The nine certifications
        // give three pending and two each of approved, rejected and reviewing.
        ++by_status[status.as_string()];
        certification_facts.push_back(
            object({{"certification_id", number(item.certification_id)},
                    {"conversation_id", number(item.conversation_id)},
                    {"applicant", text(item.applicant.display_name)},
                    {"status", status},
                    {"assigned_to_me", json::Value(item.assigned_to_current_admin)}}));
    }
    json::Value::Object counts;
    for (auto const& [status, count] : by_status)
        counts.emplace_back(status, number(count));
    w.fact("certifications", object({{"items", array(std::move(certification_facts))},
                                     {"by_status", object(std::move(counts))}}));
    json::Value::Array inquiry_facts;
    for (auto const& inquiry : inquiries)
        inquiry_facts.push_back(object(
            {{"id", number(inquiry.id)}, {"name", text(inquiry.name)}, {"email", text(inquiry.email)}}));
    w.fact("contact_inquiries", array(std::move(inquiry_facts)));

    // Above the highest conversation id among the certifications, 306, so a new conversation does
    // not collide with one of theirs.
    state.next_conversation = 401;
    // The hints repeat ids from certifications() and must change with it: 9101 is pending without
    // a reviewer and so can be claimed, while 9002 is under review by Rosa herself.
    w.hint("claimable", object({{"certification_id", number(9101)}, {"applicant", person_value(c.tom)}}));
    w.hint("review_in_progress", object({{"certification_id", number(9002)},
                                         {"conversation_id", number(81)},
                                         {"applicant", person_value(c.ada)}}));
    // Id and name must match the entry in catalog().
    w.hint("category_to_edit",
           object({{"category_id", number(4)}, {"name", text("Candles & Home Fragrance")}}));
    // Conversation 81 has both Rosa and Ada as members, so a message from Ada can arrive there.
    w.hint("realtime", object({{"conversation_id", number(81)}, {"author", person_value(c.ada)}}));

    // finish() writes the certifications and the summary as they stand now, so all facts, hints
    // and state must be set before it. It leaves the inquiries at their default, which the next
    // line replaces.
    auto world = w.finish();
    world.contact_inquiries = json::to_json(inquiries);
    return world;
}

} // namespace storvane::test_support::world
