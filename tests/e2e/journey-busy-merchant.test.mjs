// The merchant's workspace after a busy year (the test service's merchant
// world filled to about 20,000 messages, some two hundred conversations in
// Juniper & Clay): the store's conversation list holds only the rows near
// its view, and is walked to its end, with the keyboard, and as messages
// arrive.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as journey from "./workspace.mjs";
import { content, journeyOf, page, run, world } from "./journey.mjs";

journeyOf("merchant", { messages: 20_000 });

// The busy year's first conversation is its oldest: the list's last row.
const oldestBusyConversation = 100_000;
const list = () => content().locator("aside [data-windowed]");
const rows = () => list().locator(":scope > button");
const selectedRow = () => list().locator(":scope > button.bg-emerald-50\\/70");
const scroller = () => content().locator("aside");
const rowCount = async () => Number(await list().getAttribute("data-windowed"));

// Every conversation of the store, as the world holds them: the list is
// whole once it counts them all, and rows stop coming in above the last.
const storeConversations = () => {
  const store = world.stores.find((entry) => entry.name === "Juniper & Clay");
  return world.conversations.filter((entry) => entry.subject.store_id === store.store_id).length;
};

test("the busy store's conversation list draws the rows near its view", async () => {
  await journey.signIn(page, world.account);
  await journey.openStoreArea(page, "Juniper & Clay", "Conversations");
  await rows().first().waitFor();
  const whole = storeConversations();
  const count = await journey.eventually(async () => ((await rowCount()) === whole ? whole : undefined),
    "every conversation of the busy year listed", 180_000); // the first synchronisation of the whole year
  assert.equal(await rows().first().getAttribute("aria-setsize"), String(count));
  assert.ok((await rows().count()) < 40, "only the rows near the view are in the page");
});

test("scrolled to its end, the list shows its last row, which opens", async () => {
  const count = await rowCount();
  await scroller().evaluate((element) => { element.scrollTop = element.scrollHeight; });
  const last = list().locator(`:scope > button[aria-posinset="${count}"]`);
  await last.waitFor();
  assert.ok((await rows().count()) < 40, "the end alone is drawn");
  await last.click();
  await content().locator("article h2").waitFor();
  await selectedRow().waitFor();
  assert.equal(await selectedRow().getAttribute("aria-posinset"), String(count));
});

test("Tab walks the rows one by one, past the rows first drawn", async () => {
  await scroller().evaluate((element) => { element.scrollTop = 0; });
  const first = list().locator(':scope > button[aria-posinset="1"]');
  await first.waitFor();
  await first.focus();
  const focusedAt = () => page.evaluate(() => document.activeElement?.getAttribute("aria-posinset"));
  for (let position = 2; position <= 30; ++position) {
    await page.keyboard.press("Tab");
    await journey.eventually(async () => (await focusedAt()) === String(position) || undefined, `row ${position}`);
  }
  // Pressed faster than the page draws, each key still counts.
  for (let k = 0; k < 10; ++k) await page.keyboard.press("Shift+Tab");
  await journey.eventually(async () => (await focusedAt()) === "20" || undefined, "row 20");
});

test("a message arriving in the last conversation moves its row to the top", async () => {
  await scroller().evaluate((element) => { element.scrollTop = 0; });
  const count = await rowCount();
  assert.equal(await selectedRow().getAttribute("aria-posinset"), String(count), "the open one is still drawn");
  await run.service.appendText(oldestBusyConversation, world.hints.realtime.author.user_id,
    "The kiln is free on Friday afternoon.");
  await journey.eventually(async () => (await selectedRow().getAttribute("aria-posinset")) === "1" || undefined,
    "the row of the new message at the top");
  assert.equal(await rowCount(), count);
  await content().getByText("The kiln is free on Friday afternoon.", { exact: true }).waitFor();
});
