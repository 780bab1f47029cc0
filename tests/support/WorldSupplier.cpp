// The supplier's world: Jonas Weber of Northwind Pottery Supply, with ten
// products in four categories and a sub-order in every status, each with
// its conversation with the store's order operator.

#include "WorldBuilder.h"
#include "domain/Codecs.h"

namespace storvane::test_support::world {

namespace {

namespace notice = domain::notification;
namespace event = domain::bill_event;
namespace billed = domain::bill_category;
namespace detail = domain::sub_order_status_detail;
using Status = domain::SubOrderStatus;

// One row of the seed table below. The views point at string literals, so a row stays valid for
// the whole program. The field days counts back from the world's day to the creation message, so
// 140 in the first row means it was posted 140 days ago.
struct Product {
    std::int64_t product_id;
    std::int64_t category_id;
    std::string_view name;
    std::string_view sku;
    std::optional<std::string_view> description;
    std::int64_t unit_price_minor;
    std::int64_t stock_quantity;
    bool active;
    int days;
};

// supplier_world takes rows by position as well as by id: products[0] must stay 20001 and
// products[3] must stay 20004, or the later updates would carry one product's definition under
// another's id. New rows belong at the end, with next_product raised to match.
constexpr Product products[] = {
    {20001, 2, "Stoneware dinner plate, 27 cm", "NW-PLT-27",
     "Food-safe satin glaze. Oven and dishwasher safe.", 1850, 240, true, 140},
    {20002, 2, "Speckled mug blank, 350 ml", "NW-MUG-350", "Bisque-fired, ready for your own glaze.", 790,
     600, true, 140},
    {20003, 2, "Porcelain bud vase", "NW-VSE-P", std::nullopt, 1100, 85, true, 120},
    {20004, 3, "Linen tea towel, natural", "NW-TT-NAT", "100% European flax, 50 x 70 cm, hemmed.", 640, 410,
     true, 110},
    {20005, 3, "Waffle hand towel, sage", "NW-WT-SAG", "Cotton waffle weave, 40 x 60 cm.", 980, 0, false,
     110},
    {20006, 3, "Stonewashed napkin set (4)", "NW-NAP-4", "Four linen napkins, 45 x 45 cm.", 1420, 130, true,
     100},
    {20007, 1, "Enamel saucepan, 1.5 l", "NW-PAN-15", "Induction-ready steel with cream enamel.", 2400, 6,
     true, 90},
    {20008, 1, "Beechwood spoon set (3)", "NW-SPN-3", std::nullopt, 850, 300, true, 90},
    {20009, 4, "Soy wax flakes, 5 kg", "NW-WAX-5", "Container blend for candles up to 10 cm wide.", 3200, 40,
     true, 60},
    {20010, 4, "Cotton wick pack (100)", "NW-WCK-100", "Pre-waxed, 15 cm, with tabs.", 560, 900, true, 60},
};

// Turns a table row into the owning form the messages carry, copying each view into a string. A
// missing description stays missing and does not become an empty text.
domain::SupplierProductDefinition definition_of(Product const& product) {
    return {product.category_id,
            std::string(product.name),
            std::string(product.sku),
            product.description ? std::optional<std::string>(*product.description) : std::nullopt,
            product.unit_price_minor,
            product.stock_quantity,
            product.active};
}

// Looks the product up in the table, so that sku and name cannot drift from it: line_of(20010, 4)
// gives four of NW-WCK-100. An id absent from the table yields an empty line and no error, so a
// mistyped id would only show as a line without its product.
domain::SubOrderLine line_of(std::int64_t product_id, std::int64_t quantity) {
    for (auto const& product : products)
        if (product.product_id == product_id)
            return {product_id, std::string(product.sku), std::string(product.name), quantity,
                    product.unit_price_minor};
    return {};
}

// One seeded sub-order with its conversation. operator_ borrows a person from the cast, so the
// cast must outlive the list. The status is the one to reach: supplier_world posts the steps that
// lead there and does not store the state directly.
struct SubOrder {
    std::int64_t sub_order_id;
    std::int64_t conversation_id;
    std::int64_t order_id;
    std::string_view store_name;
    std::string_view recipient_name;
    std::string_view recipient_address;
    std::vector<domain::SubOrderLine> lines;
    std::optional<std::string_view> note;
    Person const* operator_;
    int days;
    Status status;
};

} // namespace

// Builds the world by posting its history through the builder. Conversations are opened before
// anything is said in them, and each bill is created before its updates. All times derive from
// today, so a call for another day gives the same story shifted. The facts and hints come last,
// taken from the same tables as the messages.
World supplier_world(time::Timestamp today) {
    auto const& c = cast();
    WorldBuilder w(WorldRole::supplier, today, c.jonas, "northwind-demo");
    auto const* jonas = &c.jonas;

    w.open_account(domain::UserRole::supplier, 150);
    w.notify(notice::Welcome{}, w.at(150, 9, 2));

    for (auto const& product : products)
        w.post(products_conversation, jonas,
               content::SupplierProductCreated{product.product_id, definition_of(product)},
               w.at(product.days, 10, 0));
    // Price and stock changes since.
    auto updated = definition_of(products[0]);
    // An update carries the whole definition, so the code starts from the table row and changes
    // one field. Here the price goes from 1850 to 1950; for 20004 below, the stock goes from 410
    // to 380.
    updated.unit_price_minor = 1950;
    w.post(products_conversation, jonas, content::SupplierProductUpdated{20001, updated}, w.at(45, 11, 0));
    updated = definition_of(products[3]);
    updated.stock_quantity = 380;
    w.post(products_conversation, jonas, content::SupplierProductUpdated{20004, updated}, w.at(12, 9, 30));

    // Ordered from oldest to newest, 40 days back down to 1. Each conversation id is the sub-order
    // id minus 400, so 606 is discussed in 206, and the calls to say further down depend on those
    // ids. Seven statuses are spread over eight entries because pending occurs twice, in 608 and
    // 601. The entry that cannot ship asks for 12 of product 20007, whose stock is 6.
    std::vector<SubOrder> const sub_orders = {
        {606,
         206,
         880011,
         "Saltmarsh Candles",
         "Saltmarsh Candles studio",
         "4 Wharf Street, Rockport ME 04856, US",
         {line_of(20010, 4)},
         std::nullopt,
         &c.ada,
         40,
         Status::completed},
        {607,
         207,
         880098,
         "Juniper & Clay",
         "Juniper & Clay studio",
         "19 Kiln Lane, Asheville NC 28801, US",
         {line_of(20003, 10)},
         std::nullopt,
         &c.sam,
         25,
         Status::cancelled},
        {605,
         205,
         880115,
         "Juniper & Clay",
         "Juniper & Clay studio",
         "19 Kiln Lane, Asheville NC 28801, US",
         {line_of(20001, 24)},
         std::string_view("Stack with paper between plates."),
         &c.sam,
         20,
         Status::delivered},
        {603,
         203,
         880129,
         "Tidewater Outfitters",
         "Tidewater warehouse",
         "77 Pier Road, Newport RI 02840, US",
         {line_of(20007, 12)},
         std::nullopt,
         &c.kenji,
         10,
         Status::cannot_ship},
        {604,
         204,
         880140,
         "Harbor Linen Co.",
         "Harbor Linen Co.",
         "2 Sail Loft Way, Mystic CT 06355, US",
         {line_of(20006, 20), line_of(20004, 40)},
         std::nullopt,
         &c.tom,
         8,
         Status::shipped},
        {602,
         202,
         881207,
         "Saltmarsh Candles",
         "Saltmarsh Candles studio",
         "4 Wharf Street, Rockport ME 04856, US",
         {line_of(20009, 3), line_of(20010, 2)},
         std::string_view("Winter range pour next week."),
         &c.ada,
         4,
         Status::preparing},
        {608,
         208,
         880144,
         "Harbor Linen Co.",
         "Harbor Linen Co.",
         "2 Sail Loft Way, Mystic CT 06355, US",
         {line_of(20004, 60)},
         std::nullopt,
         &c.tom,
         2,
         Status::pending},
        {601,
         201,
         880131,
         "Juniper & Clay",
         "Margaret Osei",
         "27 Birch Road, Asheville NC 28801, US",
         {line_of(20002, 6), line_of(20008, 1)},
         std::nullopt,
         &c.sam,
         1,
         Status::pending},
    };
    for (auto const& order : sub_orders) {
        auto const opened = w.at(order.days, 9, 0);
        w.open(order.conversation_id, subject::SubOrder{order.sub_order_id}, opened,
               {{jonas, MemberRole::supplier}, {order.operator_, MemberRole::order_operator}});
        // Posted without an author, as are the delivered and completed steps below. The supplier
        // or the order's operator is the author of the other status changes.
        w.post(order.conversation_id, nullptr,
               content::SubOrderCreated{
                   {order.order_id, std::string(order.store_name), std::string(order.recipient_name),
                    std::string(order.recipient_address), order.lines,
                    order.note ? std::optional<std::string>(*order.note) : std::nullopt}},
               opened);
        // Posts one status change at 14:00, days_later days after the opening. w.at counts back
        // from today, hence the subtraction: for 605, opened 20 days back, a step of 2 lands on
        // day 18 and one of 5 on day 15. A days_later above order.days would put the message after
        // today.
        auto const step = [&](int days_later, Person const* author, Status status,
                              domain::SubOrderStatusDetail detail) {
            w.post(order.conversation_id, author, content::SubOrderStatusChanged{status, std::move(detail)},
                   w.at(order.days - days_later, 14, 0));
        };
        // Each case posts the whole path to its status and not just the last step: completed goes
        // through preparing, shipped and delivered. Pending needs no step, because the creation
        // message alone leaves a sub-order there.
        switch (order.status) {
        case Status::pending:
            break;
        case Status::preparing:
            step(1, jonas, Status::preparing, detail::None{});
            break;
        case Status::cannot_ship:
            step(0, jonas, Status::cannot_ship,
                 detail::CannotShip{"Only 6 saucepans are in stock until the next delivery on the 20th."});
            break;
        case Status::shipped:
            step(1, jonas, Status::preparing, detail::None{});
            step(2, jonas, Status::shipped, detail::Shipment{"UPS", "1Z999AA10123456784"});
            break;
        case Status::delivered:
            step(1, jonas, Status::preparing, detail::None{});
            step(2, jonas, Status::shipped, detail::Shipment{"USPS", "9400111899223344556677"});
            step(5, nullptr, Status::delivered, detail::None{});
            break;
        case Status::completed:
            step(1, jonas, Status::preparing, detail::None{});
            step(2, jonas, Status::shipped, detail::Shipment{"FedEx", "771234567890"});
            step(5, nullptr, Status::delivered, detail::None{});
            step(10, nullptr, Status::completed, detail::None{});
            break;
        case Status::cancelled:
            step(0, order.operator_, Status::cancelled, detail::None{});
            break;
        }
    }
    // The times of these lines are fitted to the status steps. 606 was opened 40 days back and
    // delivered 5 days later at 14:00, so the thanks come on day 35 at 16:00. Whoever moves an
    // order's days must move its lines too, or a reply could precede the event it speaks of.
    Line const completed_lines[] = {{35, 16, 0, &c.ada, "Wicks arrived, thanks Jonas!"}};
    w.say(206, completed_lines);
    Line const cancelled_lines[] = {
        {25, 9, 30, &c.sam, "Sorry Jonas, the merchant dropped the vase listing; please cancel this one."},
        {25, 10, 0, jonas, "No problem, nothing was packed yet."},
    };
    w.say(207, cancelled_lines);
    Line const delivered_lines[] = {
        {20, 9, 15, &c.sam, "Please stack the plates with paper, last time two chipped."},
        {19, 13, 0, jonas, "Will do, double-boxed as well."},
        {15, 16, 20, &c.sam, "All 24 arrived intact, thank you!"},
    };
    w.say(205, delivered_lines);
    Line const cannot_ship_lines[] = {
        {10, 14, 5, jonas, "I can send 6 now and 6 after the 20th if you prefer a split shipment."},
        {9, 10, 30, &c.kenji, "Let me check with the merchant and come back to you."},
    };
    w.say(203, cannot_ship_lines);
    Line const shipped_lines[] = {{6, 14, 10, jonas, "Shipped with UPS this afternoon, two boxes."}};
    w.say(204, shipped_lines);
    Line const preparing_lines[] = {
        {4, 9, 30, &c.ada, "Could the wax go out before Friday? The winter pour starts Monday."},
        {3, 14, 5, jonas, "Packing it now, it will leave tomorrow morning."},
    };
    w.say(202, preparing_lines);
    Line const pending_lines[] = {
        {1, 9, 20, &c.sam, "Six mug blanks and a spoon set for a gift order, thanks!"}};
    w.say(201, pending_lines);

    w.notify(notice::ConversationAccessLost{209}, w.at(30, 8, 0));

    // ---- bills: sales and shipping fees, withdrawals, a refund and an adjustment --------
    w.bill(8201, billed::Sale{880011}, w.at(40, 9, 5));
    // The sum follows from the order line: 4 packs at 560 make 2240. While the sale is unsettled
    // the last figure equals the sum, and settling brings it to 0, here seven days later.
    w.bill_update(8201, event::OrderPaid{}, 2240, 2240, w.at(40, 9, 5));
    w.bill_update(8201, event::Settled{}, 2240, 0, w.at(33, 9, 0));
    w.bill(8202, billed::Shipping{606}, w.at(40, 9, 6));
    w.bill_update(8202, event::Settled{}, 895, 0, w.at(38, 9, 0));
    w.bill(8203, billed::Sale{880115}, w.at(20, 9, 5));
    w.bill_update(8203, event::OrderPaid{}, 46800, 46800, w.at(20, 9, 5));
    w.bill_update(8203, event::Settled{}, 46800, 0, w.at(14, 9, 0));
    w.bill(8204, billed::Shipping{605}, w.at(18, 14, 5));
    w.bill_update(8204, event::Settled{}, 2450, 0, w.at(18, 14, 5));
    w.bill(8205, billed::Withdrawal{w.next_id()}, w.at(60, 10, 0));
    // A withdrawal has a negative amount, while its last figure is the same sum taken positive,
    // 20000, until completion brings that to 0.
    w.bill_update(8205, event::WithdrawalRequested{}, -20000, 20000, w.at(60, 10, 0));
    w.bill_update(8205, event::WithdrawalCompleted{}, -20000, 0, w.at(58, 10, 0));
    w.bill(8206, billed::Sale{880140}, w.at(8, 9, 5));
    // 20 times 1420 plus 40 times 640 is 54000. No settlement follows, so the last figure stays at
    // the full sum. Bill 8209 is left open in the same way, with 3 times 3200 plus 2 times 560, or
    // 10720.
    w.bill_update(8206, event::OrderPaid{}, 54000, 54000, w.at(8, 9, 5));
    w.bill(8207, billed::Refund{8203}, w.at(13, 11, 0));
    w.bill_update(8207, event::Refunded{}, -1950, 0, w.at(13, 11, 0));
    w.bill(8208, billed::Adjustment{w.next_id()}, w.at(100, 9, 0));
    w.bill_update(8208, event::Adjusted{"Opening balance"}, 30000, 0, w.at(100, 9, 0));
    w.bill(8209, billed::Sale{881207}, w.at(4, 9, 5));
    w.bill_update(8209, event::OrderPaid{}, 10720, 10720, w.at(4, 9, 5));

    json::Value::Array sub_order_facts;
    // The status is serialised and parsed back, which gives the summary the same spelling the
    // messages use. Should that parse fail, an empty value takes its place.
    for (auto const& order : sub_orders)
        sub_order_facts.push_back(
            object({{"sub_order_id", number(order.sub_order_id)},
                    {"conversation_id", number(order.conversation_id)},
                    {"store_name", text(order.store_name)},
                    {"status", json::parse_value(json::to_json(order.status)).value_or(json::Value())},
                    {"operator", person_value(*order.operator_)}}));
    w.fact("sub_orders", array(std::move(sub_order_facts)));
    // Price and stock are left out, so the two product updates above do not make these table
    // values stale.
    json::Value::Array product_facts;
    for (auto const& product : products)
        product_facts.push_back(object({{"product_id", number(product.product_id)},
                                        {"name", text(product.name)},
                                        {"sku", text(product.sku)},
                                        {"category_id", number(product.category_id)},
                                        {"active", json::Value(product.active)}}));
    w.fact("products", array(std::move(product_facts)));

    auto& state = w.state();
    // One past the last id in the table, 20010, so that a product created later gets an id of its
    // own.
    state.next_product = 20011;
    // The hints name entries in a state that suits the action: 601 is still pending and can be
    // started or refused, 602 is being prepared and can be shipped. Changing either status in the
    // list takes the ground from the tests that use these hints.
    w.hint("start_or_refuse", object({{"sub_order_id", number(601)}, {"conversation_id", number(201)}}));
    w.hint("confirm_shipment", object({{"sub_order_id", number(602)}, {"conversation_id", number(202)}}));
    w.hint("product_to_edit", object({{"product_id", number(20004)}, {"name", text(products[3].name)}}));
    w.hint("realtime", object({{"conversation_id", number(201)}, {"author", person_value(c.sam)}}));
    return w.finish();
}

} // namespace storvane::test_support::world
