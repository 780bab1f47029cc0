// The merchant's workspace end to end: the program's own root in Chromium
// against the test service with the merchant's world (see workspace.mjs).
import { test } from "node:test";
import assert from "node:assert/strict";
import * as dialogs from "./dialogs.mjs";
import * as journey from "./workspace.mjs";
import { content, journeyOf, page, run, sidebar, world } from "./journey.mjs";

const role = "merchant";
journeyOf(role);

const { dollars } = journey;
const storeNamed = (name) => world.stores.find((store) => store.name === name);
const storeRow = (name) => journey.storeRow(page, name);
const openStore = (name) => journey.openStore(page, name);
const openStoreArea = (name, area) => journey.openStoreArea(page, name, area);
const billRows = () => journey.billRows(page);
const badgeOf = (entry) => journey.badgeOf(page, entry);

test("the merchant signs in through the form, typing key by key", async () => {
  await journey.emailField(page).waitFor();
  await journey.checkPage(page, role, "sign-in");
  await journey.checkSignIn(page, world, "Merchant workspace");
  await sidebar().getByText(world.account.email).waitFor();
});

test("billing shows the world's balances and bills, and the period filter changes the list", async () => {
  await sidebar().getByRole("button", { name: "Billing" }).click();
  const bills = world.bills;
  const cards = [
    ["Available balance", dollars(bills.balance_minor + bills.credit_limit_minor)],
    ["Cash balance", dollars(bills.balance_minor)],
    ["Frozen funds", dollars(bills.frozen_minor)],
    ["30-day revenue share expense", dollars(bills.by_category.commission.last_30_days_expense_minor)],
    ["30-day task expense", dollars(bills.by_category.task.last_30_days_expense_minor)],
    ["30-day fixed fees", dollars(bills.by_category.fixed_service_fee.last_30_days_expense_minor)],
  ];
  for (const [label, amount] of cards)
    await content().locator("article", { hasText: label }).getByText(amount, { exact: true }).waitFor();
  await content().getByText(`Includes ${dollars(bills.credit_limit_minor)} in available credit`).waitFor();
  await journey.eventually(async () => (await billRows().count()) === bills.last_30_days || undefined,
    "the bills of the last 30 days");
  await journey.checkStyles(page, page.locator("section > main article").first(), journey.sidebarGreen);
  await journey.checkPage(page, role, "billing");

  const period = content().locator("select").nth(1);
  await period.selectOption({ label: "Last 90 days" });
  await journey.eventually(async () => (await billRows().count()) === bills.last_90_days || undefined,
    "the bills of the last 90 days");
  await period.selectOption({ label: "All time" });
  await journey.eventually(async () => (await journey.billCount(page)) === bills.total || undefined, "every bill");
  await journey.checkPage(page, role, "billing-all-time");
});

test("the sidebar lists the stores with their stages, and each store's pages show what the world holds", async () => {
  await sidebar().getByText(String(world.stores.length), { exact: true }).waitFor();
  const stages = {
    active: "Active",
    configuring_team: "Team configuration",
    selecting_manager: "Operations manager selection",
    configuring_categories: "Categories need confirmation",
  };
  for (const store of world.stores) {
    await storeRow(store.name).getByText(stages[store.status], { exact: true }).waitFor();
    await openStore(store.name);
    await content().getByText("Store overview").waitFor();
    await journey.checkPage(page, role, `store-${store.store_id}-overview`);
  }

  const active = storeNamed("Juniper & Clay");
  await openStore(active.name);
  for (const id of active.category_ids)
    await content().getByText(world.categories.items.find((category) => category.id === id).name, { exact: true })
      .waitFor();
  const kinds = { main: "Main group", orders: "Order group", custom: "Custom group" };
  for (const group of world.groups.filter((group) => group.store_id === active.store_id)) {
    const card = content().locator("div.rounded-xl", { hasText: group.name }).last();
    await card.getByText(`${kinds[group.kind]} · ${group.members.length} members`).waitFor();
  }

  const emptyAreas = { Orders: "No orders yet", Products: "No products yet", Tasks: "No tasks yet" };
  for (const [area, empty] of Object.entries(emptyAreas)) {
    await openStoreArea(active.name, area);
    await content().getByText(empty).waitFor();
    await journey.checkPage(page, role, `store-${active.store_id}-${area.toLowerCase()}`);
  }

  // Each store's conversations, with their unread counts.
  for (const store of world.stores) {
    await openStoreArea(store.name, "Conversations");
    const conversations = world.conversations.filter((c) => c.subject.store_id === store.store_id);
    for (const conversation of conversations) {
      const title = `${journey.conversationTitles[conversation.subject.type]} #${store.store_id}`;
      const row = content().getByRole("button", { name: title });
      await row.waitFor();
      if (conversation.unread > 0) await row.getByText(String(conversation.unread), { exact: true }).waitFor();
    }
    await journey.checkPage(page, role, `store-${store.store_id}-conversations`);
  }
});

test("the store chevron opens and closes the store's menu on every click of its icon", async () => {
  const pending = storeNamed("Harbor Linen Co.");
  await journey.checkChevron(page, pending.name);
  await openStoreArea(pending.name, "Conversations");
  await content().getByRole("button", { name: `Store setup conversation #${pending.store_id}` }).waitFor();
});

test("a store conversation opens at its newest message; a sent text reaches the service; an appended one shows at once",
  async () => {
    const { conversation_id: conversationId, store_id: storeId } = world.hints.text_conversation;
    const store = world.stores.find((s) => s.store_id === storeId);
    const conversation = world.conversations.find((c) => c.conversation_id === conversationId);
    await openStoreArea(store.name, "Conversations");
    await content().getByRole("button", { name: `Store team conversation #${storeId}` }).click();
    const newest = content().getByText(conversation.last_text, { exact: true });
    await newest.waitFor();
    await journey.assertChatAtEnd(page);
    await journey.assertInView(newest);
    await journey.checkPage(page, role, "store-conversation");

    const before = await run.service.commands();
    const text = "Glaze samples arrive on Thursday; I'll bring two mugs to the shoot.";
    await journey.typeInto(content().getByPlaceholder("Write a message…"), text);
    await content().getByRole("button", { name: "Send" }).click();
    const [sent] = await journey.newCommands(run.service, before);
    journey.assertCommand(sent, conversationId, { type: "send_conversation_text", data: { text } });
    await journey.assertInView(content().getByText(text, { exact: true }));
    await journey.assertChatAtEnd(page);

    const { author } = world.hints.realtime;
    const arriving = "Kiln is cooling; photos of the new glaze at noon.";
    await run.service.appendText(world.hints.realtime.conversation_id, author.user_id, arriving);
    await journey.assertInView(content().getByText(arriving, { exact: true }));
    await journey.assertChatAtEnd(page);
    await journey.screenshot(page, role, "store-conversation-realtime");
  });

test("an uploaded order whose quantities add up past what a count holds says so, as the orders page does",
  async () => {
    const { store_id: storeId } = world.hints.text_conversation;
    const store = world.stores.find((s) => s.store_id === storeId);
    const orders = world.conversations.find((c) => c.subject.type === "store_orders" && c.subject.store_id === storeId);
    const line = (quantity) => `{"sku":"JC-MUG-SPK","name":"Speckled stoneware mug","quantity":${quantity},` +
      `"unit_price_minor":2800}`;
    const definition = `{"external_order_id":"3199000042","placed_at":"2025-06-01T09:00:00Z","buyer_email":null,` +
      `"ship_to":{"recipient_name":"Ana Ortiz","line1":"1 Main St","line2":null,"city":"Austin",` +
      `"state_or_region":"TX","postal_code":"78701","country_code":"US"},` +
      `"lines":[${line("9223372036854775807")},${line("1")}],"shipping_minor":0,"tax_minor":0,` +
      `"discount_minor":0,"total_minor":12345,"note":null}`;
    await run.service.appendMessage(orders.conversation_id, world.hints.realtime.author.user_id,
      `{"type":"order_uploaded","data":{"order_id":880199,"definition":${definition}}}`);
    await openStoreArea(store.name, "Conversations");
    await content().getByRole("button", { name: `Order collaboration #${storeId}` }).click();
    const summary = content().getByText("unit count out of range · $123.45", { exact: true });
    await summary.waitFor();
    await journey.assertInView(summary);
    await journey.screenshot(page, role, "order-bubble-out-of-range");
  });

test("the team editor's commands reach the service as sent", async (t) => {
  const editor = world.hints.team_editor;
  const store = world.stores.find((s) => s.store_id === editor.store_id);
  const groupCard = (name) => content().locator("div.rounded-xl.border", { hasText: name }).last();

  await t.test("invite a member", async () => {
    await openStore(store.name);
    const before = await run.service.commands();
    const invitee = world.hints.invitable_contact;
    await journey.typeInto(content().getByPlaceholder("Member UUID"), invitee.user_id);
    await content().getByRole("button", { name: "Send invitation" }).click();
    const [sent] = await journey.newCommands(run.service, before);
    journey.assertCommand(sent, editor.conversation_id,
      { type: "invite_provider_to_store_team", data: { provider_user_id: invitee.user_id } });
  });

  await t.test("rename a group", async () => {
    const group = world.groups.find((g) => g.group_id === editor.custom_group_id);
    await groupCard(group.name).getByRole("button", { name: "Rename" }).click();
    const field = groupCard("Cancel").locator("input");
    await journey.retype(page, field, "Photo and video studio");
    const before = await run.service.commands();
    await groupCard("Cancel").getByRole("button", { name: "Save" }).click();
    const [sent] = await journey.newCommands(run.service, before);
    journey.assertCommand(sent, editor.conversation_id,
      { type: "rename_store_group", data: { group_id: group.group_id, name: "Photo and video studio" } });
  });

  await t.test("type the shares 33.33, 33.33 and 33.34 into the allocation editor and save", async () => {
    const group = world.groups.find((g) => g.group_id === editor.main_group_id);
    const card = groupCard(group.name);
    await card.getByRole("button", { name: "Configure allocations" }).click();
    const shares = card.locator('input[type="number"]');
    await journey.eventually(async () => (await shares.count()) === group.members.length || undefined,
      "a share field per member");
    const typed = ["33.33", "33.33", "33.34"];
    for (const [index, share] of typed.entries()) {
      const field = shares.nth(index);
      await journey.retype(page, field, share);
      assert.equal(await field.inputValue(), share, "the field shows what was typed");
    }
    await card.getByText("Current total: 100.00% (must equal 100%)").waitFor();
    await journey.checkPage(page, role, "allocation-editor");
    const before = await run.service.commands();
    await card.getByRole("button", { name: "Save" }).click();
    const [sent] = await journey.newCommands(run.service, before);
    journey.assertCommand(sent, editor.conversation_id, {
      type: "set_store_group_members",
      data: {
        group_id: group.group_id,
        members: group.members.map((member, index) => ({
          user_id: member.user_id,
          share_bps: Math.round(Number(typed[index]) * 100),
        })),
      },
    });
  });
});

test("a new store is added through the form", async () => {
  await sidebar().getByRole("button", { name: "Add store" }).click();
  await content().getByText("Store information").waitFor();
  await journey.checkStyles(page, content().getByRole("button", { name: "Start store setup" }), journey.sidebarGreen);
  await journey.checkPage(page, role, "add-store");
  await content().locator("select").selectOption({ label: "Shopify" });
  await journey.typeInto(content().getByPlaceholder("For example: Northwind Home"), "Marigold Studio");
  await journey.typeInto(content().getByPlaceholder("https://…"), "https://marigold-studio.example");
  await journey.typeInto(content().getByPlaceholder("Target market, product direction, or current ideas"),
    "Hand-dyed silk scarves");
  const before = await run.service.commands();
  await content().getByRole("button", { name: "Start store setup" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  assert.equal(sent.content.type, "create_store");
  assert.deepEqual(sent.content.data.definition, {
    platform: "shopify",
    name: "Marigold Studio",
    url: "https://marigold-studio.example",
    direction: "Hand-dyed silk scarves",
  });
});

test("notifications: the unread badge, one marked read, then all", async () => {
  const unread = world.notifications.unread;
  await badgeOf(/Notifications/).getByText(String(unread), { exact: true }).waitFor();
  await sidebar().getByRole("button", { name: /Notifications/ }).click();
  await content().getByRole("button", { name: `Unread (${unread})` }).waitFor();
  const entries = content().locator("aside button");
  await journey.eventually(async () => (await entries.count()) === world.notifications.total || undefined,
    "every notification listed");
  await journey.checkPage(page, role, "notifications");

  await entries.first().click();
  await content().getByRole("button", { name: `Unread (${unread - 1})` }).waitFor();
  await badgeOf(/Notifications/).getByText(String(unread - 1), { exact: true }).waitFor();
  await journey.checkPage(page, role, "notification-open");

  await content().getByRole("button", { name: "Mark all as read" }).click();
  await content().getByRole("button", { name: "Unread (0)" }).waitFor();
  await journey.eventually(async () => (await badgeOf(/Notifications/).count()) === 0 || undefined,
    "no unread badge");
});

test("the store chat's dialogs hold the keyboard and give the focus back", async () => {
  const dialog = () => page.locator('[aria-modal="true"]');
  const team = world.hints.text_conversation;
  const fern = storeNamed("Fern & Fable Books");
  const rows = [
    { name: "members", store: world.stores.find((s) => s.store_id === team.store_id).name,
      conversation: `Store team conversation #${team.store_id}`,
      opener: () => content().getByRole("button", { name: "Members", exact: true }),
      first: () => dialog().getByTitle("Close"), shown: () => page.getByText("Current members", { exact: true }) },
    { name: "category catalog", store: fern.name, conversation: `Store setup conversation #${fern.store_id}`,
      opener: () => content().getByRole("button", { name: "Confirm product categories" }),
      first: () => dialog().locator("input").first(),
      shown: () => page.getByText("Select the categories this store plans to sell.", { exact: false }),
      // The chat loads the categories as it opens: the catalog is looked
      // at once they are there.
      ready: async (row) => {
        await row.opener().click();
        await row.first().waitFor();
        await dialog().getByRole("button", { name: "Close", exact: true }).click();
        await row.shown().waitFor({ state: "detached" });
      } },
  ];
  for (const row of rows) {
    await openStoreArea(row.store, "Conversations");
    await content().getByRole("button", { name: row.conversation }).click();
    await row.ready?.(row);
    await dialogs.checkDialogKeyboard(page, { name: row.name, opener: row.opener(), first: row.first(), shown: row.shown() });
  }
});

test("the billing filters have names a screen reader reads", async () => {
  await sidebar().getByRole("button", { name: "Billing" }).click();
  await content().getByRole("combobox").first().waitFor();
  await dialogs.assertSelectsNamed(page, "billing");
});

test("sign-out returns to the card and the local database keeps nothing of the account", async () => {
  await journey.signOutAndCheck(page, run.app, role);
});
