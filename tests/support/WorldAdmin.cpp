// The administrator's world: Rosa Lindqvist, with certification
// applications in every status (hers and Ines Duarte's), the review
// conversations of her own, the category catalogue and the contact form's
// inquiries.

#include "WorldBuilder.h"

#include "domain/Codecs.h"

namespace storvane::test_support::world {

namespace {

namespace qualification = domain::provider_qualification;
using Status = domain::CertificationStatus;

struct Application {
    std::int64_t certification_id;
    std::int64_t conversation_id;
    Person const* applicant;
    domain::ProviderCertificationApplication application;
    Status status;
    Person const* reviewer; // none while pending
    int days;
};

std::optional<std::string> some(std::string_view text) {
    return std::string(text);
}

} // namespace

World admin_world(time::Timestamp today) {
    auto const& c = cast();
    WorldBuilder w(WorldRole::admin, today, c.rosa, "lindqvist-demo");
    auto const* rosa = &c.rosa;
    auto const* ines = &c.ines;

    w.open_account(domain::UserRole::admin, 200);

    std::vector<Application> const applications = {
        {9000, 83, &c.ada,
         {qualification::CustomerService{}, 1, "One year answering buyer messages for a friend's shop.", std::nullopt},
         Status::rejected, ines, 140},
        {9001, 82, &c.ada,
         {qualification::ListingSpecialist{}, 6,
          "Six years writing and photographing listings for home-textile shops on Etsy and Shopify.",
          some("Portfolio: https://portfolio.example/ada-moreau")},
         Status::approved, ines, 130},
        {9105, 305, &c.noor,
         {qualification::ProductSelectionAssistant{}, 3,
          "Three years sourcing scents and materials for candle and soap makers.", std::nullopt},
         Status::approved, rosa, 40},
        {9106, 306, &c.felix,
         {qualification::ListingSpecialist{}, 1, "I have listed my own vintage finds on eBay for a year.",
          std::nullopt},
         Status::rejected, rosa, 25},
        {9002, 81, &c.ada,
         {qualification::OperationsManager{domain::StorePlatform::etsy, {2, 1}}, 8,
          "Eight years running ceramics and home stores: hiring, listings, fulfilment and accounts.", std::nullopt},
         Status::reviewing, rosa, 6},
        {9104, 304, &c.sam,
         {qualification::CustomerService{}, 4, "Four years on the order desk of two Etsy shops, 60 messages a day.",
          std::nullopt},
         Status::reviewing, ines, 5},
        {9103, 303, &c.lena,
         {qualification::ProductSelectionAssistant{}, 2, "Two years curating ceramics for Juniper & Clay's range.",
          std::nullopt},
         Status::pending, nullptr, 3},
        {9101, 301, &c.tom,
         {qualification::OrderProcessingSpecialist{}, 3,
          "Three years of packing, shipping and returns for linen and homeware stores.",
          some("References from Harbor Linen Co. on request.")},
         Status::pending, nullptr, 2},
        {9102, 302, &c.maria,
         {qualification::OperationsManager{domain::StorePlatform::shopify, {3}}, 5,
          "Five years managing a Shopify textile store with a team of three.", std::nullopt},
         Status::pending, nullptr, 1},
    };

    auto& state = w.state();
    for (auto const& entry : applications) {
        bool const mine = entry.reviewer == rosa;
        state.certifications.push_back({entry.certification_id, entry.conversation_id, entry.applicant->id,
                                        entry.applicant->profile, entry.application, entry.status,
                                        w.at(entry.days, 10, 0), mine});
        w.know(*entry.applicant);
        if (!mine) continue;
        // The reviews of her own are conversations of her inbox.
        auto const id = entry.conversation_id;
        w.open(id, subject::ProviderCertification{entry.certification_id}, w.at(entry.days, 10, 0),
               {{entry.applicant, MemberRole::certification_applicant}});
        w.post(id, entry.applicant, content::ProviderCertificationCreated{entry.application}, w.at(entry.days, 10, 0));
        w.join(id, *rosa, MemberRole::certification_reviewer, w.at(entry.days - 2, 9, 0));
        w.post(id, nullptr, content::ProviderCertificationReviewStarted{}, w.at(entry.days - 2, 9, 0));
    }
    Line const ada_review[] = {
        {4, 9, 20, rosa, "Hello Ada, I'm reviewing your operations manager application for Etsy."},
        {4, 9, 22, rosa, "Could you tell me how many stores you manage today and their monthly order volume?"},
        {3, 18, 5, &c.ada, "Two: Saltmarsh Candles (about 300 orders a month) and Harbor Linen, which opens soon."},
        {2, 10, 40, rosa, "Thank you. I'll check the Saltmarsh references and come back to you this week."},
    };
    w.say(81, ada_review);
    Line const noor_review[] = {
        {38, 9, 30, rosa, "Welcome Noor. Which suppliers do you usually source from?"},
        {38, 14, 0, &c.noor, "Mostly Northwind and two local wax makers; I keep a sample library."},
    };
    w.say(305, noor_review);
    w.post(305, rosa, content::ProviderCertificationApproved{}, w.at(37, 11, 0));
    Line const felix_review[] = {
        {23, 9, 30, rosa, "Hi Felix, could you share a listing you wrote for someone else's store?"},
        {22, 20, 15, &c.felix, "I've only listed my own items so far."},
    };
    w.say(306, felix_review);
    w.post(306, rosa,
           content::ProviderCertificationRejected{
               "Listing specialists need experience with at least one store other than their own. Please apply "
               "again once you have it."},
           w.at(21, 10, 0));

    std::vector<domain::ContactInquiry> const inquiries = {
        {501, "Hannah Cole", "hannah@colehome.example", std::nullopt, domain::PreferredContact::email,
         domain::BusinessStage::planning_first_store, some("I make linen aprons and want to open my first shop."),
         w.at(1, 16, 40)},
        {500, "Marcus Reid", "marcus.reid@example.com", some("+1 503 555 0142"), domain::PreferredContact::phone,
         domain::BusinessStage::managing_multiple_stores,
         some("We run four Amazon stores and need an operations manager for two of them."), w.at(2, 11, 5)},
        {499, "Yuki Tanaka", "yuki@tanakatea.example", std::nullopt, domain::PreferredContact::email,
         domain::BusinessStage::selling_online, std::nullopt, w.at(4, 8, 30)},
        {498, "Sofia Rossi", "sofia@rossiceramica.example", some("+39 055 555 0199"), domain::PreferredContact::email,
         domain::BusinessStage::selling_online,
         some("Can a supplier from Italy join Storvane? We ship to the US weekly."), w.at(9, 13, 20)},
        {497, "Daniel Okoro", "d.okoro@example.com", some("+1 212 555 0117"), domain::PreferredContact::phone,
         domain::BusinessStage::planning_first_store, some("Looking for help choosing between Etsy and Shopify."),
         w.at(15, 17, 0)},
        {496, "Grace Lin", "grace@linpaperco.example", std::nullopt, domain::PreferredContact::email,
         domain::BusinessStage::managing_multiple_stores, some("Do you offer bookkeeping for multi-store sellers?"),
         w.at(33, 10, 10)},
    };

    json::Value::Array certification_facts;
    std::map<std::string, std::int64_t> by_status;
    for (auto const& item : state.certifications) {
        auto const status = json::parse_value(json::to_json(item.status)).value_or(json::Value());
        ++by_status[status.as_string()];
        certification_facts.push_back(object({{"certification_id", number(item.certification_id)},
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
        inquiry_facts.push_back(object({{"id", number(inquiry.id)},
                                        {"name", text(inquiry.name)},
                                        {"email", text(inquiry.email)}}));
    w.fact("contact_inquiries", array(std::move(inquiry_facts)));

    state.next_conversation = 401;
    w.hint("claimable", object({{"certification_id", number(9101)}, {"applicant", person_value(c.tom)}}));
    w.hint("review_in_progress", object({{"certification_id", number(9002)},
                                         {"conversation_id", number(81)},
                                         {"applicant", person_value(c.ada)}}));
    w.hint("category_to_edit", object({{"category_id", number(4)}, {"name", text("Candles & Home Fragrance")}}));
    w.hint("realtime", object({{"conversation_id", number(81)}, {"author", person_value(c.ada)}}));

    auto world = w.finish();
    world.contact_inquiries = json::to_json(inquiries);
    return world;
}

} // namespace storvane::test_support::world
