#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/JsonReadError.h"
#include "ui/Node.h"

namespace storvane::ui {

// The host protocol.
//
// The runtime owns the page's content and sends the host batches of edits;
// the host applies each batch in order and sends back the events of the
// elements that listen. Both travel as JSON text.
//
// Nodes are named by numeric ids that the runtime gives out and never uses
// again. Two ids exist before anything else: 1 is the element the interface
// is rendered into (the page's element with id "main"), 2 is the document
// head. Id 0 stands for "none".
//
// A batch is a JSON array of edits; each edit is an array whose first item
// is its operation code:
//
//   [1, id, tag]            create an element (HTML namespace), not yet placed
//   [2, id, tag]            create an element in the SVG namespace
//   [3, id, text]           create a text node holding `text`
//   [4, id, name, value]    set attribute `name` to `value` (setAttribute)
//   [5, id, name]           remove attribute `name`
//   [6, id, text]           replace a text node's text
//   [7, id, value]          set the `value` property of an input, text area
//                           or select
//   [8, id, checked]        set the `checked` property (true or false)
//   [9, parent, id, before] insert node `id` into `parent` before the child
//                           `before`, or at the end when `before` is 0; a node
//                           that is already placed moves
//   [10, id]                remove node `id` with everything under it; the
//                           host forgets the ids of the whole subtree
//   [11, id, type, flags]   listen to events of `type` ("click", "input",
//                           "change", "submit", "blur", "cancel", "view") on
//                           element `id`;
//                           `flags` is a bit set: 1 call preventDefault, 2
//                           call stopPropagation (both at once, when the
//                           event reaches the element), 4 report nothing
//                           (the listener only applies its flags), 8 report
//                           only the first click of a double click (a click
//                           whose `detail` is above 1 reports nothing)
//   [12, id, type]          stop listening to `type` on element `id`
//
// Two attributes have a meaning for the hosts: a scrolling element with
// `follow_end` (data-follow-end, see Node.h) shows its end when it appears
// and after each batch, unless the reader has scrolled away from the end;
// an element with `modal` (aria-modal="true") holds the keyboard while it
// is in the document: after the batch that brings it the host focuses its
// first enabled field, else its first focusable control, else nothing;
// Tab and Shift+Tab move round its focusable controls in document order;
// Escape fires "cancel" on it (an event that does not bubble); after the
// batch that removes it, the host gives the focus back to the element that
// had it when the dialog appeared, when that is still in the document and
// nothing else has the focus. Of several, the last in the document holds
// the keyboard. An element with `windowed` (data-windowed, see
// WindowedList.h) is a list that holds only the rows near the view: the
// host numbers its rows, keeps the rows in view in place when rows above
// them come or go, and reports the view as the element's "view" event,
// whose `value` is the view and the drawn rows' heights.
//
// Texts and attribute values are plain strings: the host sets them with
// textContent/createTextNode and setAttribute, never as markup. Strings are
// JSON-escaped, and invalid UTF-8 from a service reaches the page as U+FFFD.
//
// An event is a JSON object, one per listening element the event reached,
// in the order the page saw them:
//
//   {"id": 12, "type": "click"}
//   {"id": 14, "type": "input", "value": "text of the field"}
//   {"id": 14, "type": "input", "writes": 1,
//    "change": {"start": 4, "removed": 0, "end": 13, "text": "x"}}
//   {"id": 15, "type": "change", "value": "option", "checked": true}
//   {"id": 16, "type": "submit"}
//
// `value` is the target field's value as the page read it when the event
// fired (input and change); `checked` its checked state (check boxes and
// radio buttons). A text field that reports its own input sends, once both
// sides know its value, only what the key changed (`change`, see
// ValueChange in HostEvent.h), so that a key costs the same whatever the
// field holds; the value both know is the last one the page reported or,
// when later, the last one set by [7, ...], and `writes` counts the [7, ...]
// edits the page had applied to the field: a change that crossed a value
// set by the program on its way is dropped, the page showing that value
// next. Events of ids the runtime no longer knows are ignored.
enum class EditOp : std::uint8_t {
    create_element = 1,
    create_svg_element = 2,
    create_text = 3,
    set_attribute = 4,
    remove_attribute = 5,
    set_text = 6,
    set_value = 7,
    set_checked = 8,
    insert = 9,
    remove = 10,
    listen = 11,
    unlisten = 12,
};

inline constexpr DomId main_root = 1;
inline constexpr DomId head_root = 2;

// Listener flags on the wire.
inline constexpr std::uint8_t report_nothing = 4;

struct Edit {
    EditOp op = EditOp::create_element;
    DomId id = 0;
    DomId parent = 0;      // insert
    DomId before = 0;      // insert
    std::uint8_t bits = 0; // set_checked: 0 or 1; listen: flags
    std::string name;      // tag, attribute name, event type
    std::string value;     // text, attribute value, field value
};

using EditList = std::vector<Edit>;

// The JSON text of a batch, and back (what the in-memory host applies, so
// that component tests run the protocol as the page does).
std::string to_json(EditList const& edits);
json::Result<EditList> parse_edits(std::string_view text);

} // namespace storvane::ui
