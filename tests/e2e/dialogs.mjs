// The keyboard in the workspaces' dialogs, with Playwright's keyboard as a
// user presses it: a dialog takes the focus when it opens, Tab and
// Shift+Tab go round its controls and never reach the page behind it,
// Escape closes it and the focus goes back to the control that opened it.
// Wherever the page or the keyboard puts the focus, the control shows its
// focus ring (:focus-visible), buttons as well as fields.
// And the check of axe-core's rule select-name: every select has a name a
// screen reader reads.
import assert from "node:assert/strict";
import { eventually } from "./workspace.mjs";

// Where the focus is: its index among what the keyboard can reach in the
// holding dialog (enabled, shown, not taken out of the order; -1 outside
// it, or nowhere), how many those are, and a description for the messages.
async function focusInDialog(page) {
  return page.evaluate(() => {
    const dialogs = document.querySelectorAll('[aria-modal="true"]');
    const holder = dialogs[dialogs.length - 1];
    const controls = holder === undefined ? []
      : [...holder.querySelectorAll("a[href], button, input, select, textarea, [tabindex]")].filter((element) =>
        !element.disabled && element.tabIndex >= 0 && element.type !== "hidden" && element.getClientRects().length > 0);
    const active = document.activeElement;
    const what = !active || active === document.body ? "nothing"
      : `${active.tagName.toLowerCase()} "${(active.textContent || active.getAttribute("placeholder") || "").trim().slice(0, 40)}"`;
    return { index: controls.indexOf(active), count: controls.length, what };
  });
}

async function ringShown(page) {
  return page.evaluate(() => document.activeElement?.matches(":focus-visible") ?? false);
}

async function isFocused(locator) {
  return locator.evaluate((element) => element === document.activeElement);
}

// One dialog: `opener` (a locator) opens it, `first` (a locator) is where
// the focus goes, `shown` (a locator) is there only while it is open;
// `whileOpen` (optional) looks at the page once the dialog has the focus.
export async function checkDialogKeyboard(page, { name, opener, first, shown, whileOpen }) {
  await opener.click();
  await shown.waitFor();
  await eventually(async () => (await isFocused(first)) || undefined, `${name}: the focus on its first control`);
  await whileOpen?.();
  const start = await focusInDialog(page);
  assert.ok(start.index >= 0 && start.count > 0, `${name}: the focus is in the dialog (${start.what})`);
  assert.ok(await ringShown(page), `${name}: ${start.what}, focused as the dialog opens, shows its focus ring`);
  const visited = new Set();
  for (let k = 0; k < start.count; ++k) {
    await page.keyboard.press("Tab");
    const at = await focusInDialog(page);
    assert.ok(at.index >= 0, `${name}: Tab ${k + 1} stays in the dialog, not on ${at.what}`);
    assert.ok(await ringShown(page), `${name}: ${at.what}, reached with Tab, shows its focus ring`);
    visited.add(at.index);
  }
  assert.equal(visited.size, start.count, `${name}: Tab visits every control of the dialog`);
  assert.ok(await isFocused(first), `${name}: Tab comes round to the first control again`);
  await page.keyboard.press("Shift+Tab");
  const back = await focusInDialog(page);
  assert.equal(back.index, (start.index + start.count - 1) % start.count, `${name}: Shift+Tab goes back round`);
  await page.keyboard.press("Escape");
  await shown.waitFor({ state: "detached" });
  await eventually(async () => (await isFocused(opener)) || undefined, `${name}: the focus back on its opener`);
  assert.ok(await ringShown(page), `${name}: its opener, focused again, shows its focus ring`);
}

// The selects of the page without a name a screen reader reads (axe-core's
// select-name: a label, aria-label, aria-labelledby or a title).
export async function unnamedSelects(page) {
  return page.evaluate(() => [...document.querySelectorAll("select")].filter((select) => {
    const texts = [select.getAttribute("aria-label"), select.getAttribute("title"),
      ...[...select.labels].map((label) => label.textContent),
      ...(select.getAttribute("aria-labelledby") ?? "").split(/\s+/).filter(Boolean)
        .map((id) => document.getElementById(id)?.textContent)];
    return !texts.some((text) => text && text.trim() !== "");
  }).map((select) => select.outerHTML.slice(0, 120)));
}

export async function assertSelectsNamed(page, where) {
  assert.deepEqual(await unnamedSelects(page), [], `${where}: every select has a name`);
}

// The controls of `locator` that a click at their centre would reach (none
// while a dialog's backdrop or panel lies over them), by their text.
export async function controlsUnderThePointer(locator) {
  return locator.evaluateAll((controls) => controls.filter((control) => {
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return false;
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && control.contains(hit);
  }).map((control) => control.textContent.trim()));
}

// Whether the whole of `locator` lies in the window and a click at its
// centre reaches it.
export async function inViewAndReachable(locator) {
  return locator.evaluate((control) => {
    const box = control.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth &&
      hit !== null && control.contains(hit);
  });
}
