// The page's side of the host protocol: applies the program's batches of
// edits to the document and sends back the events of the elements that
// listen. The program is the only author of the page: every text and
// attribute arrives as a plain value and is set as one (createTextNode,
// setAttribute), never parsed as markup.
//
// One script, two transports: the desktop window's script message handler
// "bridge" (WebKitGTK), or a WebSocket to the page's own origin (the browser
// host of the end-to-end tests).
(() => {
  "use strict";

  const SVG_NS = "http://www.w3.org/2000/svg";
  const PREVENT_DEFAULT = 1;
  const STOP_PROPAGATION = 2;
  const REPORT_NOTHING = 4;
  const SINGLE_CLICK = 8;

  const nodes = new Map(); // id -> DOM node
  const ids = new WeakMap(); // DOM node -> id
  const listening = new Map(); // id -> Map(event type -> flags)
  // A field's value as the program knows it too (what it last set, or what
  // the page last reported), and how many values it has set: the page
  // reports a key as the change from that value, not as the whole text.
  const shared = new Map(); // id -> { value, writes }

  function remember(id, node) {
    nodes.set(id, node);
    ids.set(node, id);
  }

  function lookup(id) {
    const node = nodes.get(id);
    if (node === undefined) throw new Error(`edit names unknown node ${id}`);
    return node;
  }

  function forget(root) {
    const pending = [root];
    while (pending.length > 0) {
      const node = pending.pop();
      const id = ids.get(node);
      if (id !== undefined) {
        nodes.delete(id);
        listening.delete(id);
        shared.delete(id);
      }
      for (let child = node.firstChild; child !== null; child = child.nextSibling) pending.push(child);
    }
  }

  function isField(element) {
    return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement ||
      element instanceof HTMLSelectElement;
  }

  function isCheckBox(element) {
    return element instanceof HTMLInputElement && (element.type === "checkbox" || element.type === "radio");
  }

  let send = () => {};

  // The change from `before` to `after`: the UTF-16 units kept at the start
  // and at the end, those removed between them and the text put there, never splitting a
  // surrogate pair. A key usually ends its change at the caret, which is
  // checked first with the engine's own comparisons; other changes are
  // walked.
  function difference(before, after, caret) {
    let start = -1;
    let end = -1;
    if (Number.isInteger(caret) && caret <= after.length && after.length - caret <= before.length) {
      end = after.length - caret;
      start = Math.min(caret, before.length - end);
      if (before.slice(0, start) !== after.slice(0, start) ||
        before.slice(before.length - end) !== after.slice(after.length - end)) start = -1;
    }
    if (start < 0) {
      const most = Math.min(before.length, after.length);
      start = 0;
      while (start < most && before.charCodeAt(start) === after.charCodeAt(start)) ++start;
      end = 0;
      while (end < most - start &&
        before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) ++end;
    }
    const high = (text, at) => at > 0 && (text.charCodeAt(at - 1) & 0xfc00) === 0xd800;
    const low = (text, at) => at < text.length && (text.charCodeAt(at) & 0xfc00) === 0xdc00;
    if (high(after, start)) --start;
    if (end > 0 && low(after, after.length - end)) --end;
    return { start, removed: before.length - start - end, end, text: after.slice(start, after.length - end) };
  }

  function caretOf(field) {
    try {
      return field.selectionEnd;
    } catch {
      return null; // fields without a caret (number, e-mail in some engines)
    }
  }

  // The field's value for the program: a key of a field that reports its
  // own input is the change from the value both sides know; anything else
  // is the whole value.
  function reportValue(message, id, event, field) {
    const value = field.value;
    const known = shared.get(id);
    const writes = known?.writes ?? 0;
    if (event.type === "input" && field === event.currentTarget && known !== undefined &&
      !(field instanceof HTMLSelectElement)) {
      message.change = difference(known.value, value, caretOf(field));
      message.writes = writes;
    } else {
      message.value = value;
    }
    shared.set(id, { value, writes });
  }

  // The flags act here, while the event is being dispatched: the program's
  // answer comes too late to stop the default action or the propagation.
  function onEvent(event) {
    const id = ids.get(event.currentTarget);
    const flags = id === undefined ? undefined : listening.get(id)?.get(event.type);
    if (flags === undefined) return;
    if (flags & PREVENT_DEFAULT) event.preventDefault();
    if (flags & STOP_PROPAGATION) event.stopPropagation();
    if (flags & REPORT_NOTHING) return;
    // The second click of a double click is meant for what was under the
    // pointer at the first, which may since have moved away.
    if (flags & SINGLE_CLICK && event.type === "click" && event.detail > 1) return;
    const message = { id, type: event.type };
    const target = event.target;
    if ((event.type === "input" || event.type === "change") && isField(target))
      reportValue(message, id, event, target);
    if (isCheckBox(target)) message.checked = target.checked;
    send(JSON.stringify(message));
  }

  function listen(id, type, flags) {
    const element = lookup(id);
    let types = listening.get(id);
    if (types === undefined) listening.set(id, (types = new Map()));
    types.set(type, flags);
    element.addEventListener(type, onEvent);
  }

  function unlisten(id, type) {
    const element = lookup(id);
    listening.get(id)?.delete(type);
    element.removeEventListener(type, onEvent);
  }

  function applyEdit(edit) {
    switch (edit[0]) {
      case 1: remember(edit[1], document.createElement(edit[2])); break;
      case 2: remember(edit[1], document.createElementNS(SVG_NS, edit[2])); break;
      case 3: remember(edit[1], document.createTextNode(edit[2])); break;
      case 4: lookup(edit[1]).setAttribute(edit[2], edit[3]); break;
      case 5: lookup(edit[1]).removeAttribute(edit[2]); break;
      case 6: lookup(edit[1]).data = edit[2]; break;
      case 7: {
        // Writing the same value would move the caret to the end.
        const field = lookup(edit[1]);
        if (field.value !== edit[2]) field.value = edit[2];
        shared.set(edit[1], { value: edit[2], writes: (shared.get(edit[1])?.writes ?? 0) + 1 });
        break;
      }
      case 8: lookup(edit[1]).checked = edit[2]; break;
      case 9: lookup(edit[1]).insertBefore(lookup(edit[2]), edit[3] === 0 ? null : lookup(edit[3])); break;
      case 10: {
        const node = lookup(edit[1]);
        node.remove();
        forget(node);
        break;
      }
      case 11: listen(edit[1], edit[2], edit[3]); break;
      case 12: unlisten(edit[1], edit[2]); break;
      default: throw new Error(`unknown edit ${JSON.stringify(edit)}`);
    }
  }

  // WebKitGTK hands the page each key only once the previous one has been
  // handled, while a click goes ahead: in a field whose every key is slow
  // (a long text), keys typed just before a click arrive after it, where
  // the click put the focus. Both carry the time they happened, so a key
  // older than the press that moved the focus goes to the field the focus
  // was in then, where it was typed.
  const presses = []; // { at, from }: the latest presses that moved the focus, oldest first
  const PRESSES_KEPT = 8;

  document.addEventListener("mousedown", (event) => {
    presses.push({ at: event.timeStamp, from: document.activeElement });
    if (presses.length > PRESSES_KEPT) presses.shift();
  }, true);

  function typedInto(event) {
    const press = presses.find(({ at }) => event.timeStamp < at);
    if (press === undefined) return null;
    const field = press.from;
    const text = field instanceof HTMLTextAreaElement ||
      (field instanceof HTMLInputElement && !isCheckBox(field) && field.type !== "hidden");
    return text && field !== document.activeElement && field.isConnected && !field.disabled && !field.readOnly
      ? field : null;
  }

  // Puts what the key types into `field`, as typing there would, with its
  // input event.
  function typeLate(field, event) {
    let start = null;
    let end = null;
    try {
      start = field.selectionStart;
      end = field.selectionEnd;
    } catch {
      // no caret in this kind of field: the key goes at the end
    }
    const length = field.value.length;
    const caret = start !== null && end !== null;
    if (!caret) start = end = length;
    let data = null;
    let inputType;
    if (event.key === "Backspace") {
      if (start === end) start = Math.max(0, start - 1);
      inputType = "deleteContentBackward";
    } else if (event.key === "Delete") {
      if (start === end) end = Math.min(length, end + 1);
      inputType = "deleteContentForward";
    } else {
      data = event.key;
      inputType = "insertText";
    }
    if (field.maxLength >= 0 && data !== null && length - (end - start) + data.length > field.maxLength) return;
    if (caret) field.setRangeText(data ?? "", start, end, "end");
    else
      field.value = field.value.slice(0, start) + (data ?? "") + field.value.slice(end);
    field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType, data }));
  }

  document.addEventListener("keydown", (event) => {
    if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
    const types = [...event.key].length === 1 || event.key === "Backspace" || event.key === "Delete";
    if (!types) return;
    const field = typedInto(event);
    if (field === null) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    typeLate(field, event);
  }, true);

  // Scrolling elements marked data-follow-end read like a chat: they show
  // their end when they appear, and keep showing it as their content grows
  // for as long as the reader stays there. A reader who scrolled back keeps
  // the place until scrolling to the end again.
  const FOLLOW_END = "data-follow-end";
  const pinned = new WeakMap(); // element -> whether the reader is at its end

  function atEnd(element) {
    return element.scrollHeight - element.scrollTop - element.clientHeight <= 2;
  }

  function showEnds() {
    for (const element of document.querySelectorAll(`[${FOLLOW_END}]`)) {
      if (pinned.get(element) === false) continue;
      element.scrollTop = element.scrollHeight;
      pinned.set(element, true);
    }
  }

  document.addEventListener("scroll", (event) => {
    const element = event.target;
    if (element instanceof Element && element.hasAttribute(FOLLOW_END)) pinned.set(element, atEnd(element));
  }, { capture: true, passive: true });
  // Heights change without an edit when the window does or a font arrives.
  window.addEventListener("resize", showEnds);
  document.fonts?.addEventListener("loadingdone", showEnds);

  // A dialog marked aria-modal="true" holds the keyboard while it is in the
  // document, as its backdrop holds the mouse: the focus moves into it when
  // it appears, Tab and Shift+Tab go round its controls, Escape is its
  // "cancel" event, and the focus goes back where it was when it goes. Of
  // several, the last in the document is the one on top.
  const MODAL = '[aria-modal="true"]';
  const FOCUSABLE = "a[href], button, input, select, textarea, [tabindex]";
  let modals = []; // { element, opener }, in the order they appeared

  // Focus that the page moves, for the keyboard or for a dialog, shows its
  // ring: WebKitGTK gives a button focused by script no :focus-visible of
  // its own, even right after a Tab.
  function focusShown(element) {
    element.focus({ focusVisible: true });
  }

  function tabOrder(root) {
    return [...root.querySelectorAll(FOCUSABLE)].filter((element) =>
      !element.disabled && element.tabIndex >= 0 && !(element instanceof HTMLInputElement && element.type === "hidden") &&
      element.getClientRects().length > 0);
  }

  function focused() {
    const active = document.activeElement;
    return active === null || active === document.body || !active.isConnected ? null : active;
  }

  function trackModals() {
    const shown = [...document.querySelectorAll(MODAL)];
    for (const { element, opener } of [...modals].reverse())
      if (!shown.includes(element) && focused() === null && opener?.isConnected) focusShown(opener);
    modals = modals.filter(({ element }) => shown.includes(element));
    for (const element of shown) {
      if (modals.some((open) => open.element === element)) continue;
      modals.push({ element, opener: focused() });
      const order = tabOrder(element);
      const first = order.find(isField) ?? order[0];
      if (first !== undefined) focusShown(first);
      else focused()?.blur();
    }
  }

  document.addEventListener("keydown", (event) => {
    if (event.defaultPrevented || event.isComposing) return;
    const shown = document.querySelectorAll(MODAL);
    const holder = shown[shown.length - 1];
    if (holder === undefined) return;
    if (event.key === "Escape") {
      event.preventDefault();
      holder.dispatchEvent(new Event("cancel"));
      return;
    }
    // WebKitGTK does not give Shift+Tab the key name "Tab" (GTK reports
    // ISO_Left_Tab); its code is "Tab" all the same.
    const tab = event.key === "Tab" || event.code === "Tab";
    if (!tab || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    const order = tabOrder(holder);
    if (order.length === 0) return;
    const at = order.indexOf(document.activeElement);
    const step = event.shiftKey ? order.length - 1 : 1;
    focusShown(order[at < 0 ? (event.shiftKey ? order.length - 1 : 0) : (at + step) % order.length]);
  }, true);

  // Lists marked data-windowed hold only the rows near the view, with
  // spacers (data-rows: how many rows each stands for) in place of the
  // others. Here the rows get their place in the whole list, the view is
  // reported to the program (its "view" event) as it scrolls, resizes or
  // the focus moves, and the rows in view stay where they are on the screen
  // when rows above them come or go (WebKit has no scroll anchoring).
  const WINDOWED = "data-windowed";
  const reported = new WeakMap(); // list -> the last report sent

  function scrollerOf(list) {
    for (let element = list; element !== null; element = element.parentElement) {
      const overflow = getComputedStyle(element).overflowY;
      if ((overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight)
        return element;
    }
    return document.scrollingElement ?? document.documentElement;
  }

  // The drawn rows of a list, each with its index in the whole list.
  function* drawnRows(list) {
    let index = 0;
    for (let child = list.firstElementChild; child !== null; child = child.nextElementSibling) {
      const stands = child.getAttribute("data-rows");
      if (stands !== null) index += Number(stands);
      else yield [child, index++];
    }
  }

  function setIfChanged(element, name, value) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }

  // A list says how many rows it has and where each drawn row stands: the
  // rows of a table body by their row index among the table's rows (its
  // head's first), other rows by their place in the set.
  function numberRows(list) {
    const size = Number(list.getAttribute(WINDOWED));
    if (list.tagName === "TBODY") {
      const table = list.closest("table");
      const head = table?.tHead?.rows.length ?? 0;
      if (table !== null) setIfChanged(table, "aria-rowcount", String(size + head));
      for (const [row, index] of drawnRows(list)) setIfChanged(row, "aria-rowindex", String(head + index + 1));
    } else {
      // A list of plain rows becomes a list of list items; rows that are
      // controls themselves (a row that is one button) keep their role.
      const items = list.tagName === "UL" || list.tagName === "OL";
      let plain = !items && !list.hasAttribute("role");
      for (const [row, index] of drawnRows(list)) {
        setIfChanged(row, "aria-posinset", String(index + 1));
        setIfChanged(row, "aria-setsize", String(size));
        if (row.matches(FOCUSABLE)) plain = false;
      }
      if (plain) {
        list.setAttribute("role", "list");
        for (const [row] of drawnRows(list)) if (!row.hasAttribute("role")) row.setAttribute("role", "listitem");
      }
    }
    // The rows in view are kept in place here; an engine's own anchoring
    // (Chromium's) would pick a spacer and move the view a second time.
    list.style.overflowAnchor = "none";
  }

  function reportView(list) {
    const id = ids.get(list);
    if (id === undefined || !listening.get(id)?.has("view")) return;
    const scroller = scrollerOf(list);
    const viewTop = scroller === document.scrollingElement ? 0 : scroller.getBoundingClientRect().top;
    const height = scroller === document.scrollingElement ? window.innerHeight : scroller.clientHeight;
    const top = Math.round(viewTop - list.getBoundingClientRect().top);
    let focusedRow = -1;
    const active = document.activeElement;
    const measured = list.getAttribute("data-measured") === "true";
    const heights = [];
    for (const [child, row] of drawnRows(list)) {
      if (active !== null && child.contains(active)) focusedRow = row;
      if (measured) heights.push(`${row}:${Math.round(child.getBoundingClientRect().height)}`);
    }
    const value = [top, Math.round(height), focusedRow, ...heights].join(" ");
    if (reported.get(list) === value) return;
    reported.set(list, value);
    send(JSON.stringify({ id, type: "view", value }));
  }

  function reportViews() {
    for (const list of document.querySelectorAll(`[${WINDOWED}]`)) reportView(list);
  }

  // The first drawn row whose bottom is below the top of its scroller.
  function anchors() {
    const found = [];
    for (const list of document.querySelectorAll(`[${WINDOWED}]`)) {
      const scroller = scrollerOf(list);
      if (scroller.scrollTop <= 0) continue; // at the top, new rows above show
      const edge = scroller === document.scrollingElement ? 0 : scroller.getBoundingClientRect().top;
      for (let child = list.firstElementChild; child !== null; child = child.nextElementSibling) {
        if (child.hasAttribute("data-rows")) continue;
        const box = child.getBoundingClientRect();
        if (box.bottom > edge) {
          found.push({ scroller, row: child, top: box.top });
          break;
        }
      }
    }
    return found;
  }

  function keepAnchors(found) {
    for (const { scroller, row, top } of found) {
      if (!row.isConnected) continue;
      const moved = row.getBoundingClientRect().top - top;
      if (moved !== 0) scroller.scrollTop += moved;
    }
  }

  let viewPending = false;
  function scheduleViews() {
    if (viewPending) return;
    viewPending = true;
    requestAnimationFrame(() => {
      viewPending = false;
      reportViews();
    });
  }

  document.addEventListener("scroll", scheduleViews, { capture: true, passive: true });
  window.addEventListener("resize", scheduleViews);
  // The browser brings a focused row into view; the window follows at once
  // so that the next Tab finds the row after it drawn.
  document.addEventListener("focusin", (event) => {
    const list = event.target instanceof Element ? event.target.closest(`[${WINDOWED}]`) : null;
    if (list !== null) reportView(list);
  });

  // Tab from the last drawn row before a spacer (Shift+Tab from the first
  // after one) would leave the rows that are not drawn behind: the view
  // moves on by a row instead, and the row the key was for takes the focus
  // once it is drawn. Keys pressed before it is drawn count on from it.
  let pendingFocus = null; // { list, index, back }

  function rowHolding(list, element) {
    let row = element;
    while (row !== null && row.parentElement !== list) row = row.parentElement;
    return row;
  }

  function focusPending() {
    if (pendingFocus === null) return;
    const { list, index, back } = pendingFocus;
    if (!list.isConnected) {
      pendingFocus = null;
      return;
    }
    for (const [row, at] of drawnRows(list)) {
      if (at !== index) continue;
      const order = [row, ...row.querySelectorAll(FOCUSABLE)].filter((element) =>
        element.matches(FOCUSABLE) && !element.disabled && element.tabIndex >= 0);
      const target = back ? order[order.length - 1] : order[0];
      pendingFocus = null;
      target?.focus();
      return;
    }
  }

  document.addEventListener("keydown", (event) => {
    const tab = event.key === "Tab" || event.code === "Tab";
    if (event.defaultPrevented || !tab || event.altKey || event.ctrlKey || event.metaKey) return;
    const active = document.activeElement;
    const list = active instanceof Element ? active.closest(`[${WINDOWED}]`) : null;
    if (list === null) return;
    const row = rowHolding(list, active);
    if (row === null) return;
    const back = event.shiftKey;
    let index = -1;
    if (pendingFocus !== null && pendingFocus.list === list) {
      // A row is waiting for the focus: this key counts on from it, even
      // where the rows drawn meanwhile would let the browser move the
      // focus by itself from the row that still holds it.
      index = pendingFocus.index;
    } else {
      const inRow = [row, ...row.querySelectorAll(FOCUSABLE)].filter((element) =>
        element.matches(FOCUSABLE) && !element.disabled && element.tabIndex >= 0);
      if (inRow[back ? 0 : inRow.length - 1] !== active) return;
      const beside = back ? row.previousElementSibling : row.nextElementSibling;
      if (beside === null || !beside.hasAttribute("data-rows")) return;
      for (const [drawn, at] of drawnRows(list)) if (drawn === row) index = at;
    }
    const next = back ? index - 1 : index + 1;
    if (next < 0 || next >= Number(list.getAttribute(WINDOWED))) return;
    event.preventDefault();
    pendingFocus = { list, index: next, back };
    const scroller = scrollerOf(list);
    scroller.scrollTop += (back ? -1 : 1) * row.getBoundingClientRect().height;
    // The row may be drawn already; otherwise the next batch brings it.
    focusPending();
    reportView(list);
  });

  function apply(batchText) {
    const batch = JSON.parse(batchText);
    if (!Array.isArray(batch)) throw new Error("a batch of edits is an array");
    const found = anchors();
    for (const edit of batch) applyEdit(edit);
    for (const list of document.querySelectorAll(`[${WINDOWED}]`)) numberRows(list);
    keepAnchors(found);
    focusPending();
    trackModals();
    showEnds();
    reportViews();
  }

  remember(1, document.getElementById("main"));
  remember(2, document.head);

  const bridge = window.webkit?.messageHandlers?.bridge;
  if (bridge !== undefined) {
    // The desktop window calls storvaneHost.apply(batch) for each batch.
    send = (text) => bridge.postMessage(text);
    Object.defineProperty(window, "storvaneHost", { value: Object.freeze({ apply }) });
    bridge.postMessage("ready");
  } else {
    const socket = new WebSocket(new URL("socket", location.href).href.replace(/^http/, "ws"));
    send = (text) => {
      if (socket.readyState === WebSocket.OPEN) socket.send(text);
    };
    socket.addEventListener("message", (message) => {
      try {
        apply(message.data);
      } catch (error) {
        console.error("storvane: a batch of edits failed:", error);
      }
    });
    socket.addEventListener("close", () => console.error("storvane: the host closed the connection"));
  }
})();
