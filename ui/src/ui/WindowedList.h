#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/Component.h"
#include "ui/Key.h"
#include "ui/Node.h"

namespace storvane::ui {

// A list that can grow with the user's history puts into the page only the
// rows near the view: the rows in view and `overscan` rows beyond each edge,
// with spacers standing for the rows above and below, plus the selected row
// and the row that holds the focus wherever they are. The data stays whole
// here (the count, the keys, every row's props); only the drawing is
// windowed.
//
// Attributes with a meaning for the hosts (see Edit.h): the list element
// carries `windowed` (data-windowed) with the number of rows, and
// `row_height` (data-row-height) with the rows' height or its estimate; a
// spacer carries `spacer_rows` (data-rows) with the number of rows it
// stands for. The hosts number the drawn rows (aria-posinset,
// aria-setsize), keep the rows in view where they are when rows above them
// come or go, and report the view with the list's `view` event:
//   "<top> <height> <focused row or -1>[ <row>:<height>...]"
// (`top` is how far the view's top is below the list's top, in pixels; the
// heights are those of the drawn rows, measured when `measured` is set).
inline constexpr std::string_view windowed = "data-windowed";
inline constexpr std::string_view row_height_attr = "data-row-height";
inline constexpr std::string_view spacer_rows = "data-rows";

// The list element and how its rows are sized.
struct ListFrame {
    std::string tag = "div"; // a "ul" or "ol" gets "li" spacers, a "tbody" "tr" spacers
    std::string classes;
    std::string label;     // aria-label, when not empty
    std::string role;      // when not empty, the list's role: the page then leaves its rows' roles alone
    int row_height = 48;   // pixels: every row's height, or the estimate of one not yet measured
    bool measured = false; // the rows differ in height: the page measures the rows it draws
    int overscan = 8;
    friend bool operator==(ListFrame const&, ListFrame const&) = default;
};

namespace detail {

// The rows of a windowed list, whatever their props type.
class RowSet {
  public:
    explicit RowSet(void const* type) : type_(type) {}
    virtual ~RowSet() = default;
    void const* type() const { return type_; }
    virtual std::size_t size() const = 0;
    virtual Key key(std::size_t index) const = 0;
    // The row's component, keyed.
    virtual Node render(std::size_t index) const = 0;
    // `other` is of the same type: the same rows in the same order.
    virtual bool equals(RowSet const& other) const = 0;

  private:
    void const* type_;
};

template <auto Row, class KeyOf> class RowsOf final : public RowSet {
  public:
    using Props = PropsType<Row>;
    RowsOf(std::vector<Props> rows, KeyOf key_of) : RowSet(&tag), rows_(std::move(rows)), key_of_(key_of) {}
    std::size_t size() const override { return rows_.size(); }
    Key key(std::size_t index) const override { return Key(key_of_(rows_[index])); }
    Node render(std::size_t index) const override {
        return component<Row>(Props(rows_[index])).key(key_of_(rows_[index]));
    }
    bool equals(RowSet const& other) const override {
        return rows_ == static_cast<RowsOf const&>(other).rows_;
    }

  private:
    static inline char const tag = 0;
    std::vector<Props> rows_;
    KeyOf key_of_;
};

struct WindowedListProps {
    std::shared_ptr<RowSet const> rows;
    ListFrame frame;
    std::optional<std::size_t> selected;
    // The rows compared one by one, side by side in memory: a list that
    // renders again for the change of one row costs a pass over the props,
    // and the drawn rows only.
    friend bool operator==(WindowedListProps const& a, WindowedListProps const& b) {
        if (a.frame != b.frame || a.selected != b.selected) return false;
        if (a.rows == b.rows) return true;
        return a.rows && b.rows && a.rows->type() == b.rows->type() && a.rows->equals(*b.rows);
    }
};

Node WindowedList(WindowedListProps const& props);

} // namespace detail

// The row component of a plain function of one value (with ==), for lists
// whose rows need nothing but their item:
//   windowed_list<row_of<render_bill_row>>(frame, bills, [](auto const& bill) { return bill.id; })
template <auto Render> Node row_of(detail::PropsType<Render> const& item) {
    return Render(item);
}

// A windowed list of `rows`, each drawn by the component `Row` and keyed by
// `key_of(row)`; `selected` is the index of a row that stays drawn.
//   windowed_list<ConversationRow>({.tag = "ul", .row_height = 64}, std::move(rows),
//                                  [](ConversationRowProps const& row) { return row.id; })
template <auto Row, class KeyOf>
Node windowed_list(ListFrame frame, std::vector<detail::PropsType<Row>> rows, KeyOf key_of,
                   std::optional<std::size_t> selected = std::nullopt) {
    return component<detail::WindowedList>(
        {.rows = std::make_shared<detail::RowsOf<Row, KeyOf>>(std::move(rows), key_of),
         .frame = std::move(frame),
         .selected = selected});
}

} // namespace storvane::ui
