/*
 * Builds the seeded worlds from one shared cast, catalogue and list of certifications. A world's
 * function makes a WorldBuilder and calls open, join, post and their relatives; these queue
 * messages and keep running counts of conversations and bills as they go. finish then sorts the
 * queue by time, numbers the inbox and writes everything as JSON, including a summary drawn from
 * those same counts, which is why the two agree. Ids come from a seeded counter and times from the
 * day passed in, so the same calls give the same world.
 */
#include "WorldBuilder.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "domain/Codecs.h"
#include "domain/Payloads.h"

namespace storvane::test_support {

namespace world {

namespace {

// The id must be a well-formed UUID, since the parse result is dereferenced directly. The
// profile's last, optional field stays empty.
Person person(std::string_view id, std::string_view name, std::string_view email) {
    return {*uuid::Uuid::parse(id), domain::UserProfile{std::string(name), std::string(email), std::nullopt}};
}

// The id doubles as the revision, so the catalogue's revisions run from 1 to 9 and a client that
// asks for changes after 0 gets all of it.
domain::ProductCategory category(std::int64_t id, std::string_view name, std::string_view description,
                                 bool active = true) {
    return {id, {std::string(name), std::string(description)}, active, id};
}

// The kinds that a conversation's history shows, and that count as unread
// when somebody else wrote them. WorldTest holds this to the program's own
// rule.
template <class... Kinds, class Variant> bool holds_one_of(Variant const& value) {
    // True if the variant holds one of the listed alternatives. The variant type is deduced, so
    // the same helper serves message contents and conversation subjects.
    return (std::holds_alternative<Kinds>(value) || ...);
}

bool shows_in_history(domain::MessageContent const& message) {
    // Kinds left out here, such as ConversationCreated, ConversationMemberAdded,
    // NotificationPublished and BillCreated, still reach the inbox but raise neither the displayed
    // nor the unread count of their conversation.
    return holds_one_of<
        content::StoreCreated, content::StoreCategoryCatalogPresented, content::StoreCategoriesConfirmed,
        content::OperationsManagerCandidatesPresented, content::OperationsManagerSelected,
        content::StoreServiceAgreementProposed, content::StoreServiceAgreementResponded,
        content::StoreConfigurationStarted, content::StoreActivated, content::OrderUploaded,
        content::ProviderCertificationCreated, content::ProviderCertificationReviewStarted,
        content::ProviderCertificationApproved, content::ProviderCertificationRejected,
        content::StoreTeamInvitation, content::StoreTeamInvitationIssued, content::ConversationTextSent,
        content::StoreTeamInvitationResponded, content::SubOrderCreated, content::SubOrderStatusChanged>(
        message);
}

// Indexed by the alternative that a domain::Notification holds, so the order must follow the
// variant's own. notify() looks names up with at(), which throws if a new alternative has no name
// here.
constexpr std::array<std::string_view, 7> notification_kind_names = {"welcome",
                                                                     "funds_action_required",
                                                                     "order_mapping_requires_attention",
                                                                     "conversation_access_lost",
                                                                     "user_disabled",
                                                                     "certification_result_available",
                                                                     "store_action_required"};

// The same arrangement for domain::BillCategory: summary() finds the name by the variant's index,
// and a wrong order would book bills under another category.
constexpr std::array<std::string_view, 9> bill_category_names = {"commission", "task",   "fixed_service_fee",
                                                                 "withdrawal", "sale",   "shipping",
                                                                 "deposit",    "refund", "adjustment"};

constexpr std::int64_t day_seconds = 86'400;

// Turns JSON text from the program's writers back into a value, so that the summary nests it as
// JSON instead of quoting it as a string. Text that does not parse becomes a default Value.
json::Value parsed(std::string const& text) {
    return json::parse_value(text).value_or(json::Value());
}

} // namespace

// There is one Cast for the whole program, and its address never changes. Certifications and
// conversation members refer to people by pointer, and the administrator's world compares such
// pointers, so a copy of the Cast would not do in its place. Being local to the function, it is
// built on first use and does not depend on the order in which source files are initialised.
Cast const& cast() {
    // The name with escaped bytes is split into several literals because a hex escape takes in
    // every hex digit that follows it: unsplit, the "a" after \xAD would be read as part of the
    // escape.
    static Cast const people{
        .clara =
            person("3f6c2a1e-8b4d-4c7a-9e21-5d0b7a4c9e11", "Clara Whitfield", "clara@juniperclay.example"),
        .ada = person("a1d4e7c2-5b3f-4e8a-b6d1-2c9f0e7a3b52", "Ada Moreau", "ada.moreau@providers.example"),
        .sam = person("5b2e9d71-0c4a-4f3b-8d6e-1a7c2b9f4e03", "Sam Okafor", "sam.okafor@providers.example"),
        .lena =
            person("c7e1b3a9-2d5f-4a6c-9b8e-3f0d1c2a5b64", "Lena Brandt", "lena.brandt@providers.example"),
        .kenji = person("e9a2c4d6-7f1b-4e3a-a5c8-6d2b9f0e1a75", "Kenji Sato", "kenji.sato@providers.example"),
        .maria = person("2d8f6b1c-9e3a-4d7f-b2c5-8a1e4f6d3c86",
                        "Mar\xC3\xAD"
                        "a Gonz\xC3\xA1lez",
                        "maria.gonzalez@providers.example"),
        .tom = person("8c3a5e7f-1b9d-4c2e-8f6a-4b7d0e3c9a97", "Tom O'Neill", "tom.oneill@providers.example"),
        .noor =
            person("9e5a7c3b-4f1d-4a2e-8c6b-3d9e1f7a5c5d", "Noor Haddad", "noor.haddad@providers.example"),
        .felix = person("0c8e2a6f-5d9b-4c1a-9f3e-7b4a6d2c8e6e", "Felix Baum", "felix.baum@providers.example"),
        .owen = person("6e4b8d2a-3c7f-4a1e-9d5b-7f2c1a8e6b08", "Owen Price", "owen@saltmarshcandles.example"),
        .priya =
            person("b5f7a3d1-6e2c-4b9f-a8d4-9c3e5b1f7a19", "Priya Nair", "priya@bluebirdceramics.example"),
        .jonas =
            person("4a9c1e5b-8d3f-4e6a-b7c2-0f5d8a2e4c2a", "Jonas Weber", "jonas@northwindpottery.example"),
        .rosa = person("d2b6f8a4-1c5e-4d3b-8a9f-5e7c3b6d1f3b", "Rosa Lindqvist",
                       "rosa.lindqvist@storvane.example"),
        .ines = person("7f1d3b5e-9a2c-4f8d-b4e6-2a8f7c5e9d4c", "Ines Duarte", "ines.duarte@storvane.example"),
    };
    return people;
}

// Shared by the worlds: the WorldBuilder constructor copies it into each state, so a change to one
// state's categories leaves this list alone. Eight of the nine are active; the last is not, which
// gives tests an inactive one to look for.
std::vector<domain::ProductCategory> const& catalog() {
    static std::vector<domain::ProductCategory> const categories{
        category(1, "Home & Kitchen", "Tableware, cookware, storage and everyday kitchen tools."),
        category(2, "Ceramics & Pottery", "Handmade and small-batch stoneware, porcelain and earthenware."),
        category(3, "Textiles & Linen", "Bedding, table linen, towels and woven home textiles."),
        category(4, "Candles & Home Fragrance", "Candles, diffusers, incense and wax melts."),
        category(5, "Books & Stationery", "New and used books, notebooks, greeting cards and desk supplies."),
        category(6, "Jewelry & Accessories", "Handmade jewelry, bags, scarves and small leather goods."),
        category(7, "Garden & Outdoor", "Planters, garden tools, outdoor textiles and bird care."),
        category(8, "Bath & Body", "Soaps, skincare, bath salts and grooming."),
        category(9, "Seasonal Decor", "Holiday ornaments and seasonal displays; no longer offered.", false),
    };
    return categories;
}

json::Value text(std::string_view value) {
    return json::Value(std::string(value));
}

json::Value number(std::int64_t value) {
    return json::Value::of_signed(value);
}

json::Value object(json::Value::Object members) {
    return json::Value(std::move(members));
}

json::Value array(json::Value::Array items) {
    return json::Value(std::move(items));
}

// The form a person takes wherever the summary names one, both in its list of people and in hints,
// so a test reads them all in the same way.
json::Value person_value(Person const& person) {
    return object({{"user_id", text(person.id.to_string())},
                   {"display_name", text(person.profile.display_name)},
                   {"email", text(person.profile.email)}});
}

// Copies the views into strings, so the definition owns its text. A missing direction stays
// missing instead of becoming an empty string.
domain::StoreDefinition store_definition(domain::StorePlatform platform, std::string_view name,
                                         std::string_view url, std::optional<std::string_view> direction) {
    return {platform, std::string(name), std::string(url),
            direction ? std::optional<std::string>(*direction) : std::nullopt};
}

domain::StoreGroup store_group(std::int64_t id, domain::StoreGroupKind kind, std::string_view name,
                               std::vector<domain::StoreGroupMemberShare> members) {
    return {id, {kind, std::string(name)}, std::move(members)};
}

// Works out the tax and the total from the lines and the shipping, so the amounts of an order
// agree with each other. For two items at 1250 with shipping of 500, the goods come to 2500, the
// tax to 240 and the total to 3240, all in minor units.
domain::MerchantOrderDefinition merchant_order(std::string_view external_id, time::Timestamp placed_at,
                                               std::string_view recipient, std::string_view line1,
                                               std::string_view city, std::string_view region,
                                               std::string_view postal_code,
                                               std::vector<domain::MerchantOrderLine> lines,
                                               std::int64_t shipping_minor, std::optional<std::string> note) {
    // Summed first, because the lines are moved into the result below.
    std::int64_t goods = 0;
    for (auto const& line : lines)
        goods += line.quantity * line.unit_price_minor;
    // Eight percent of goods and shipping together. Integer division drops the fraction: 999 gives
    // 79, not 80.
    std::int64_t const tax = (goods + shipping_minor) * 8 / 100;
    return {std::string(external_id),
            placed_at,
            std::nullopt,
            {std::string(recipient), std::string(line1), std::nullopt, std::string(city), std::string(region),
             std::string(postal_code), "US"},
            std::move(lines),
            shipping_minor,
            tax,
            0,
            goods + shipping_minor + tax,
            std::move(note)};
}

// Each entry gives the application's age in days, and certification_story derives the other dates
// from it: the review starts two days after the application at 9:00 and is decided four days after
// it at 10:00. The talk has to fit in between. Entry 9001, applied for 130 days ago, is taken up
// on day 128 at 9:00, talked over that day at 9:45 and 11:00, and approved on day 126.
std::vector<Certification> const& certifications() {
    namespace kind = domain::provider_qualification;
    using Status = domain::CertificationStatus;
    auto const& c = cast();
    // The pointers into cast() stay valid because both objects are static. A pending entry has no
    // reviewer, and a rejection text is given only where the status is rejected.
    static std::vector<Certification> const all = {
        {9000,
         83,
         &c.ada,
         {kind::CustomerService{}, 1, "One year answering buyer messages for a friend's shop.", std::nullopt},
         Status::rejected,
         &c.ines,
         140,
         {},
         "Customer service certification needs two years of documented experience. You are welcome to apply "
         "again."},
        {9001,
         82,
         &c.ada,
         {kind::ListingSpecialist{}, 6,
          "Six years writing and photographing listings for home-textile shops on Etsy and Shopify.",
          std::string("Portfolio: https://portfolio.example/ada-moreau")},
         Status::approved,
         &c.ines,
         130,
         {{128, 9, 45, &c.ines, "Thanks Ada. Could you share two listings you wrote end to end?"},
          {128, 11, 0, &c.ada,
           "Of course: the linen duvet set and the waffle towels in the portfolio, pages 3 and 7."}},
         {}},
        {9002,
         81,
         &c.ada,
         {kind::OperationsManager{domain::StorePlatform::etsy, {2, 1}}, 8,
          "Eight years running ceramics and home stores: hiring, listings, fulfilment and accounts.",
          std::nullopt},
         Status::reviewing,
         &c.rosa,
         6,
         {{4, 9, 20, &c.rosa, "Hello Ada, I'm reviewing your operations manager application for Etsy."},
          {4, 9, 22, &c.rosa,
           "Could you tell me how many stores you manage today and their monthly order volume?"},
          {3, 18, 5, &c.ada,
           "Two: Saltmarsh Candles (about 300 orders a month) and Harbor Linen, which opens soon."},
          {2, 10, 40, &c.rosa,
           "Thank you. I'll check the Saltmarsh references and come back to you this week."}},
         {}},
        {9105,
         305,
         &c.noor,
         {kind::ProductSelectionAssistant{}, 3,
          "Three years sourcing scents and materials for candle and soap makers.", std::nullopt},
         Status::approved,
         &c.rosa,
         40,
         {{38, 9, 30, &c.rosa, "Welcome Noor. Which suppliers do you usually source from?"},
          {38, 14, 0, &c.noor, "Mostly Northwind and two local wax makers; I keep a sample library."}},
         {}},
        {9106,
         306,
         &c.felix,
         {kind::ListingSpecialist{}, 1, "I have listed my own vintage finds on eBay for a year.",
          std::nullopt},
         Status::rejected,
         &c.rosa,
         25,
         {{23, 9, 30, &c.rosa, "Hi Felix, could you share a listing you wrote for someone else's store?"},
          {22, 20, 15, &c.felix, "I've only listed my own items so far."}},
         "Listing specialists need experience with at least one store other than their own. Please apply "
         "again "
         "once you have it."},
        {9104,
         304,
         &c.sam,
         {kind::CustomerService{}, 4, "Four years on the order desk of two Etsy shops, 60 messages a day.",
          std::nullopt},
         Status::reviewing,
         &c.ines,
         5,
         {},
         {}},
        {9103,
         303,
         &c.lena,
         {kind::ProductSelectionAssistant{}, 2, "Two years curating ceramics for Juniper & Clay's range.",
          std::nullopt},
         Status::pending,
         nullptr,
         3,
         {},
         {}},
        {9101,
         301,
         &c.tom,
         {kind::OrderProcessingSpecialist{}, 3,
          "Three years of packing, shipping and returns for linen and homeware stores.",
          std::string("References from Harbor Linen Co. on request.")},
         Status::pending,
         nullptr,
         2,
         {},
         {}},
        {9102,
         302,
         &c.maria,
         {kind::OperationsManager{domain::StorePlatform::shopify, {3}}, 5,
          "Five years managing a Shopify textile store with a team of three.", std::nullopt},
         Status::pending,
         nullptr,
         1,
         {},
         {}},
    };
    return all;
}

// Replays one application as the messages its conversation would hold: the application, the
// reviewer joining, the talk and the decision. How far it gets depends on the reviewer and the
// status of the entry.
void certification_story(WorldBuilder& w, Certification const& certification) {
    auto const id = certification.conversation_id;
    auto const& applicant = *certification.applicant;
    // Opening and application share the same minute. They stay in this order in the inbox because
    // finish() sorts stably.
    w.open(id, subject::ProviderCertification{certification.certification_id},
           w.at(certification.days, 10, 0), {{&applicant, MemberRole::certification_applicant}});
    w.post(id, &applicant, content::ProviderCertificationCreated{certification.application},
           w.at(certification.days, 10, 0));
    // Nobody has taken up a pending application, so its conversation ends with the application
    // itself.
    if (!certification.reviewer) return;
    w.join(id, *certification.reviewer, MemberRole::certification_reviewer,
           w.at(certification.days - 2, 9, 0));
    // No author: the start of the review is a message of the system, as are the memberships.
    w.post(id, nullptr, content::ProviderCertificationReviewStarted{}, w.at(certification.days - 2, 9, 0));
    w.say(id, certification.talk);
    // An application still under review gets neither message and ends with the talk. A decided
    // entry must be at least five days old, or its decision would fall on the world's own day
    // instead of before it.
    auto const decided = w.at(certification.days - 4, 10, 0);
    if (certification.status == domain::CertificationStatus::approved)
        w.post(id, certification.reviewer, content::ProviderCertificationApproved{}, decided);
    else if (certification.status == domain::CertificationStatus::rejected)
        w.post(id, certification.reviewer,
               content::ProviderCertificationRejected{std::string(certification.rejection)}, decided);
}

// The role goes into the seed, so the four worlds draw different message ids, and each world draws
// the same ones on every run. The user joins the known people at once, which is what gets the
// user's own profile written by finish().
WorldBuilder::WorldBuilder(WorldRole role, time::Timestamp today, Person const& me, std::string password)
    : role_(role), today_(today), me_(me), password_(std::move(password)),
      id_seed_(0x5eed'0000'0000'0000ull + static_cast<std::uint64_t>(role)),
      state_(std::make_shared<WorldState>()) {
    state_->role = role;
    state_->me = me.id;
    state_->account_conversation = account_conversation;
    state_->people.emplace(me.id, me.profile);
    state_->categories = catalog();
}

// Goes back whole days from midnight UTC and then forward to the clock time. at(1, 16, 40) is
// yesterday at 16:40, that is 86400 - 60000 = 26400 seconds before `today`. With `days` at 0 the
// result would fall on the world's own day, which the worlds keep free of messages.
time::Timestamp WorldBuilder::at(int days, int hour, int minute) const {
    return {today_.seconds - days * day_seconds + hour * 3600 + minute * 60, 0};
}

// splitmix64 over a counter, shaped as a version 4 UUID.
uuid::Uuid WorldBuilder::next_id() {
    uuid::Uuid id;
    // Each round gives 64 bits, which fill eight of the sixteen bytes, lowest byte first.
    for (int half = 0; half < 2; ++half) {
        // The sum wraps around, which is well defined for unsigned numbers. An id depends only on
        // the seed and on how many were drawn before it, so a message added in the middle of a
        // world changes the ids of all those posted after it.
        std::uint64_t z = (id_seed_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        for (int k = 0; k < 8; ++k)
            id.bytes[static_cast<std::size_t>(half * 8 + k)] = static_cast<std::uint8_t>(z >> (k * 8));
    }
    // The top four bits of byte 6 become the version, 4, and the top two bits of byte 8 the
    // variant, binary 10. A byte of 0xff turns into 0x4f in the first place and 0xbf in the
    // second.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
    return id;
}

// Comes before the other calls for a world, because notify and bill post into conversations that
// are opened here. An administrator has neither of those two, and only a supplier has the
// conversation for products.
void WorldBuilder::open_account(domain::UserRole role, int days) {
    auto const when = at(days, 9, 0);
    open(account_conversation, subject::UserConfig{}, when, {{&me_, MemberRole::owner}});
    post(account_conversation, nullptr, content::UserRegistered{role, me_.profile}, when);
    if (role != domain::UserRole::admin) {
        open(notifications_conversation, subject::UserNotifications{}, when, {{&me_, MemberRole::owner}});
        open(bills_conversation, subject::UserBills{}, when, {{&me_, MemberRole::owner}});
    }
    if (role == domain::UserRole::supplier)
        open(products_conversation, subject::SupplierProducts{}, when, {{&me_, MemberRole::owner}});
    // The categories reach the local cache through this signal.
    post(account_conversation, nullptr, content::ProductCategoriesChanged{}, at(days, 9, 1));
}

// Starts a conversation with its creation message and one membership per listed person, all at the
// same time. The stable sort in finish() keeps the creation ahead of the memberships.
void WorldBuilder::open(std::int64_t conversation, domain::ConversationSubject about, time::Timestamp when,
                        std::vector<std::pair<Person const*, MemberRole>> members) {
    // Copied here first, since the next line moves the subject into the message.
    conversations_[conversation].about = about;
    post(conversation, nullptr, content::ConversationCreated{std::move(about)}, when);
    for (auto const& [member, role] : members)
        join(conversation, *member, role, when);
}

// Adds a member who may read, write and see the full history. The person also becomes known, so a
// profile exists for each member that the messages mention.
void WorldBuilder::join(std::int64_t conversation, Person const& person, MemberRole role,
                        time::Timestamp when) {
    know(person);
    domain::ConversationMembershipMetadata metadata{
        role,
        {domain::ConversationScope::read, domain::ConversationScope::write},
        domain::HistoryPolicy::full_conversation};
    post(conversation, nullptr, content::ConversationMemberAdded{person.id, metadata}, when);
}

// A person already known is left as is, so calling this repeatedly does no harm.
void WorldBuilder::know(Person const& person) {
    state_->people.emplace(person.id, person.profile);
}

// The one place where messages enter the queue; the other calls all end up here. It updates the
// conversation's counts and returns the new message's id, so that a later message can refer to it.
uuid::Uuid WorldBuilder::post(std::int64_t conversation, Person const* author, domain::MessageContent message,
                              time::Timestamp when) {
    auto& facts = conversations_[conversation];
    // Messages without an author count as unread, the user's own do not. In the administrator's
    // world, conversation 81 shows six messages: the application, the start of the review and four
    // texts. Three of those texts are Rosa's, so three are unread.
    if (shows_in_history(message)) {
        ++facts.displayed;
        if (!author || author->id != me_.id) ++facts.unread;
    }
    // Must run before the message is moved into the queue. The last text is the one posted last,
    // not the one with the latest time, so the texts of one conversation have to be posted in
    // order of time.
    if (auto const* said = std::get_if<content::ConversationTextSent>(&message)) {
        ++facts.texts;
        facts.last_text = said->text;
    }
    auto const id = next_id();
    // The inbox id is 0 for now, as it depends on the order in time that only finish() knows.
    pending_.push_back(
        {when, domain::VisibleMessage{0, id, conversation, author ? std::optional(author->id) : std::nullopt,
                                      std::move(message), when}});
    return id;
}

void WorldBuilder::say(std::int64_t conversation, std::span<Line const> lines) {
    for (auto const& line : lines)
        post(conversation, line.author, content::ConversationTextSent{std::string(line.text)},
             at(line.days, line.hour, line.minute));
}

void WorldBuilder::notify(domain::Notification notification, time::Timestamp when) {
    // The name is taken before the notification is moved into the message. The summary lists these
    // names in the order of the calls.
    notification_kinds_.emplace_back(notification_kind_names.at(notification.index()));
    post(notifications_conversation, nullptr, content::NotificationPublished{std::move(notification)}, when);
}

// A new bill starts with nothing booked and nothing frozen, and counts as active from its
// creation. The category is copied into the facts before the message takes it.
void WorldBuilder::bill(std::int64_t bill_id, domain::BillCategory category, time::Timestamp when) {
    bills_[bill_id] = BillFacts{category, 0, 0, when, 0};
    post(bills_conversation, nullptr, content::BillCreated{bill_id, std::move(category)}, when);
}

// The amounts are the bill's new totals, not differences: they replace what was there. The bill
// must have been created with bill() before, since at() throws for an unknown id. The last call
// also sets the date of activity, so updates belong in order of time.
void WorldBuilder::bill_update(std::int64_t bill_id, domain::BillEvent event, std::int64_t amount_minor,
                               std::int64_t frozen_minor, time::Timestamp when) {
    auto& facts = bills_.at(bill_id);
    facts.amount_minor = amount_minor;
    facts.frozen_minor = frozen_minor;
    facts.activity = when;
    ++facts.updates;
    post(bills_conversation, nullptr,
         content::BillUpdated{bill_id, std::move(event), amount_minor, frozen_minor}, when);
}

// A later grant replaces an earlier one in the summary, while both messages stay in the inbox.
void WorldBuilder::credit_limit(std::int64_t amount_minor, time::Timestamp when) {
    credit_limit_ = amount_minor;
    post(bills_conversation, nullptr, content::CreditLimitGranted{amount_minor}, when);
}

void WorldBuilder::store(StoreFacts facts) {
    stores_.push_back(std::move(facts));
}

// Each member of the group must be known by the time of the summary, which looks up their names
// with at() and would throw otherwise.
void WorldBuilder::group(std::int64_t store_id, domain::StoreGroup group) {
    groups_.emplace_back(store_id, std::move(group));
}

// Adds a member of its own to the top level of the summary, after the ones that summary() writes
// itself. Hints are kept apart and all go under "hints".
void WorldBuilder::fact(std::string key, json::Value value) {
    facts_.emplace_back(std::move(key), std::move(value));
}

void WorldBuilder::hint(std::string key, json::Value value) {
    hints_.emplace_back(std::move(key), std::move(value));
}

// Describes the world from the facts gathered along the way, without reading the queued messages
// again. finish() calls it, so whatever is to show up here must be added before.
json::Value WorldBuilder::summary() const {
    json::Value::Object out;
    out.emplace_back("role", text(world_role_name(role_)));
    out.emplace_back("account", object({{"email", text(me_.profile.email)},
                                        {"password", text(password_)},
                                        {"display_name", text(me_.profile.display_name)},
                                        {"user_id", text(me_.id.to_string())}}));

    json::Value::Array people;
    // The user is already described under "account" and so is left out of the others.
    for (auto const& [id, profile] : state_->people)
        if (id != me_.id) people.push_back(person_value({id, profile}));
    out.emplace_back("people", array(std::move(people)));

    json::Value::Array stores;
    for (auto const& store : stores_) {
        json::Value::Array categories;
        for (auto const id : store.category_ids)
            categories.push_back(number(id));
        stores.push_back(object({{"store_id", number(store.store_id)},
                                 {"name", text(store.definition.name)},
                                 {"platform", parsed(json::to_json(store.definition.platform))},
                                 {"url", text(store.definition.url)},
                                 {"status", text(store.status)},
                                 {"conversation_id", number(store.conversation_id)},
                                 {"category_ids", array(std::move(categories))}}));
    }
    out.emplace_back("stores", array(std::move(stores)));

    json::Value::Array groups;
    for (auto const& [store_id, group] : groups_) {
        json::Value::Array members;
        for (auto const& member : group.members)
            members.push_back(object({{"user_id", text(member.user_id.to_string())},
                                      {"display_name", text(state_->people.at(member.user_id).display_name)},
                                      {"share_bps", number(member.share_bps)}}));
        groups.push_back(object({{"group_id", number(group.id)},
                                 {"store_id", number(store_id)},
                                 {"name", text(group.definition.name)},
                                 {"kind", parsed(json::to_json(group.definition.kind))},
                                 {"members", array(std::move(members))}}));
    }
    out.emplace_back("groups", array(std::move(groups)));

    json::Value::Array conversations;
    for (auto const& [id, facts] : conversations_) {
        json::Value::Object entry{{"conversation_id", number(id)},
                                  {"subject", parsed(domain::conversation_subject_to_json(facts.about))},
                                  {"displayed_messages", number(facts.displayed)},
                                  {"unread", number(facts.unread)},
                                  {"texts", number(facts.texts)}};
        // Left out for a conversation without texts, so that an absent member means there was
        // none.
        if (facts.texts > 0) entry.emplace_back("last_text", text(facts.last_text));
        conversations.push_back(object(std::move(entry)));
    }
    out.emplace_back("conversations", array(std::move(conversations)));

    // The sidebar's counts: conversations of others' business with unread
    // messages (the provider's Conversations), and sub-orders with unread
    // messages (the supplier's Orders).
    std::int64_t business_unread = 0, sub_orders_unread = 0;
    for (auto const& [id, facts] : conversations_) {
        // A conversation counts once, however many unread messages it holds.
        if (facts.unread == 0) continue;
        bool const own = holds_one_of<subject::UserConfig, subject::UserNotifications, subject::UserBills,
                                      subject::NotificationBroadcast, subject::EventBroadcast>(facts.about);
        // The bools add 0 or 1. A sub-order with unread messages raises both counts, as it is not
        // one of the user's own conversations listed above.
        business_unread += !own;
        sub_orders_unread += std::holds_alternative<subject::SubOrder>(facts.about);
    }
    out.emplace_back("badges",
                     object({{"notifications", number(static_cast<std::int64_t>(notification_kinds_.size()))},
                             {"conversations_needing_attention", number(business_unread)},
                             {"sub_orders_needing_attention", number(sub_orders_unread)}}));

    json::Value::Array kinds;
    for (auto const& kind : notification_kinds_)
        kinds.push_back(text(kind));
    // The read marks are the program's own: a fresh folder has read none.
    out.emplace_back("notifications", object({{"total", number(static_cast<std::int64_t>(kinds.size()))},
                                              {"unread", number(static_cast<std::int64_t>(kinds.size()))},
                                              {"kinds", array(std::move(kinds))}}));

    // Bills as the billing page counts them at any time of the world's day.
    auto const noon = today_.seconds + day_seconds / 2;
    // The balance and the frozen sum take in every bill, whatever its age, while the other two
    // count only those active within their period.
    std::int64_t balance = 0, frozen = 0, last_30 = 0, last_90 = 0;
    std::map<std::string_view, std::array<std::int64_t, 4>>
        by_category; // count, 30-day count, expense, income
    for (auto const& [id, facts] : bills_) {
        balance += facts.amount_minor;
        frozen += facts.frozen_minor;
        // Noon stands for the whole day, since the bills keep their distance from the edges. The
        // edge itself counts as inside: with noon as reference, a bill last active at at(30, 12,
        // 0) is in and one at at(30, 11, 59) is not.
        bool const in_30 = facts.activity.seconds >= noon - 30 * day_seconds;
        last_30 += in_30;
        last_90 += facts.activity.seconds >= noon - 90 * day_seconds;
        // A category seen for the first time starts with four zeros. The names are views of the
        // constant table above, so they are valid as map keys.
        auto& figures = by_category[bill_category_names.at(facts.category.index())];
        ++figures[0];
        // An older bill adds to its category's count but to none of the 30-day figures.
        if (!in_30) continue;
        ++figures[1];
        // Expenses are summed as positive numbers: an amount of -1250 adds 1250 to the expense. A
        // bill of zero falls to the income side and changes nothing there.
        if (facts.amount_minor < 0)
            figures[2] -= facts.amount_minor;
        else
            figures[3] += facts.amount_minor;
    }
    json::Value::Object categories;
    for (auto const& [name, figures] : by_category)
        categories.emplace_back(std::string(name),
                                object({{"count", number(figures[0])},
                                        {"last_30_days", number(figures[1])},
                                        {"last_30_days_expense_minor", number(figures[2])},
                                        {"last_30_days_income_minor", number(figures[3])}}));
    out.emplace_back("bills", object({{"total", number(static_cast<std::int64_t>(bills_.size()))},
                                      {"last_30_days", number(last_30)},
                                      {"last_90_days", number(last_90)},
                                      {"balance_minor", number(balance)},
                                      {"frozen_minor", number(frozen)},
                                      {"credit_limit_minor", number(credit_limit_)},
                                      {"by_category", object(std::move(categories))}}));

    json::Value::Array names;
    std::int64_t active = 0;
    for (auto const& category : state_->categories) {
        active += category.active;
        names.push_back(object({{"id", number(category.id)},
                                {"name", text(category.definition.name)},
                                {"active", json::Value(category.active)}}));
    }
    // The total is read before `names` is moved further down, because the elements of a braced
    // list are evaluated from left to right. Reordering these members would turn the total into
    // the size of a moved-from array. The notifications above rely on the same rule.
    out.emplace_back("categories", object({{"total", number(static_cast<std::int64_t>(names.size()))},
                                           {"active", number(active)},
                                           {"items", array(std::move(names))}}));

    // Copied rather than moved, as this method is const and leaves the builder unchanged.
    for (auto const& member : facts_)
        out.push_back(member);
    out.emplace_back("hints", object(hints_));
    return object(std::move(out));
}

// Turns the gathered calls into the finished World. Everything posted, known or stated before this
// call is included; later calls on the builder do not reach the messages or the summary already
// written.
World WorldBuilder::finish() {
    // Calls may come in any order of time, one conversation after the other. The sort has to be
    // stable because many messages share a minute: a conversation's creation, its memberships and
    // its first message would otherwise change places, and a message could come before its own
    // conversation.
    std::ranges::stable_sort(pending_, {}, [](Pending const& pending) { return pending.when; });
    World world;
    world.role = role_;
    world.email = me_.profile.email;
    world.password = password_;
    std::int64_t inbox_id = 0;
    for (auto& pending : pending_) {
        // Inbox ids run from 1 without gaps in order of time, and must be set before the message
        // is written, since they are part of its JSON.
        pending.message.inbox_id = ++inbox_id;
        std::string out;
        domain::write_visible_message(out, pending.message);
        world.messages.push_back(std::move(out));
    }
    for (auto const& category : state_->categories)
        world.categories.push_back(domain::product_category_to_json(category));
    // Covers everybody who was made known, the user included.
    for (auto const& [id, profile] : state_->people)
        world.profiles.emplace_back(id.to_string(), domain::user_profile_to_json(profile));
    world.provider_certifications = json::to_json(state_->certifications);
    json::write_value(world.summary, summary());
    // Shared, not copied: the world goes on with the very state the builder filled.
    world.state = state_;
    return world;
}

} // namespace world

// Compares against world_role_name, so the names are spelled in one place only. The match is
// exact: "Admin" is no role. A new role has to be added to this list as well, or it cannot be
// chosen by name.
std::optional<WorldRole> parse_world_role(std::string_view name) {
    for (auto const role : {WorldRole::merchant, WorldRole::provider, WorldRole::supplier, WorldRole::admin})
        if (world_role_name(role) == name) return role;
    return std::nullopt;
}

std::string_view world_role_name(WorldRole role) {
    switch (role) {
    case WorldRole::merchant:
        return "merchant";
    case WorldRole::provider:
        return "provider";
    case WorldRole::supplier:
        return "supplier";
    case WorldRole::admin:
        return "admin";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks for it can warn about a new role left out.
    return "";
}

time::Timestamp start_of_today() {
    auto const seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Unix time gives every day 86400 seconds, so the remainder is the time since midnight UTC. At
    // 100000 seconds it is 13600, which gives 86400, the start of the second day.
    return {seconds - seconds % world::day_seconds, 0};
}

std::expected<World, std::string> build_world(WorldRole role, time::Timestamp today, std::size_t messages) {
    // A caller gets an error for the other roles instead of a world of the usual size that
    // silently ignores the number.
    if (role != WorldRole::merchant) return std::unexpected("only the merchant's world takes a size");
    return world::merchant_world(today, messages);
}

// The worlds in their usual size. This form cannot fail for a valid role, so it returns the World
// itself; the empty one at the end is only for a value outside the enumeration.
World build_world(WorldRole role, time::Timestamp today) {
    switch (role) {
    case WorldRole::merchant:
        return world::merchant_world(today);
    case WorldRole::provider:
        return world::provider_world(today);
    case WorldRole::supplier:
        return world::supplier_world(today);
    case WorldRole::admin:
        return world::admin_world(today);
    }
    return {};
}

} // namespace storvane::test_support
