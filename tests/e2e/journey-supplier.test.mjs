// The supplier's workspace end to end: the program's own root in Chromium
// against the test service with the supplier's world (see workspace.mjs).
import { test } from "node:test";
import assert from "node:assert/strict";
import * as dialogs from "./dialogs.mjs";
import * as journey from "./workspace.mjs";
import { content, entry, journeyOf, page, run, sidebar, world } from "./journey.mjs";

const role = "supplier";
journeyOf(role);

const productRow = (name) => content().locator("tr", { hasText: name });
const form = () => content().locator("aside form");
const field = (label) => form().locator("div", { has: page.getByText(label, { exact: true }) }).last()
  .locator("input, select, textarea").first();
const toast = (text) => page.locator("aside").getByText(text, { exact: true });
// Product commands go to the supplier's products conversation.
const productConversation = () => world.conversations.find((c) => c.subject.type === "supplier_products").conversation_id;

async function openSubOrder(id) {
  await entry("Orders").click();
  await content().locator("article, div.rounded-2xl", { hasText: `Sub-order #${id}` }).last()
    .getByRole("button", { name: "Open order conversation" }).click();
  await content().getByText(`Sub-order #${id}`, { exact: true }).waitFor();
}

test("the supplier signs in through the form, typing key by key", async () => {
  await journey.checkSignIn(page, world, "Supplier workspace");
});

test("orders list every sub-order with its status, and the badges count what needs attention", async () => {
  await journey.badgeOf(page, /^Orders/)
    .getByText(String(world.badges.sub_orders_needing_attention), { exact: true }).waitFor();
  await journey.badgeOf(page, /^Notifications/).getByText(String(world.notifications.unread), { exact: true })
    .waitFor();
  await entry("Orders").click();
  const labels = {
    pending: "Pending",
    preparing: "Preparing",
    shipped: "Shipped",
    delivered: "Delivered",
    completed: "Completed",
    cancelled: "Cancelled",
    cannot_ship: "Unable to ship",
  };
  for (const order of world.sub_orders) {
    const card = content().locator("div", { hasText: `Sub-order #${order.sub_order_id}` }).last();
    await card.waitFor();
    await content().getByText(labels[order.status], { exact: true }).first().waitFor();
  }
  await journey.checkPage(page, role, "orders");
});

test("products, billing and notifications show what the world holds", async () => {
  await entry("Products").click();
  for (const product of world.products) {
    const row = productRow(product.name);
    await row.getByText(product.sku, { exact: true }).waitFor();
    await row.getByText(product.active ? "Active" : "Inactive", { exact: true }).waitFor();
  }
  await journey.checkStyles(page, content().getByRole("button", { name: "Add product" }), journey.sidebarGreen);
  await journey.checkPage(page, role, "products");

  await entry("Billing").click();
  await journey.eventually(async () => (await journey.billRows(page).count()) === world.bills.last_30_days || undefined,
    "the bills of the last 30 days");
  await journey.checkPage(page, role, "billing");

  await entry("Notifications").click();
  await content().getByRole("button", { name: `Unread (${world.notifications.unread})` }).waitFor();
  await journey.checkPage(page, role, "notifications");
});

test("adding a product: bad input gets its texts, good input reaches the service as sent", async () => {
  await entry("Products").click();
  await content().getByRole("button", { name: "Add product" }).click();
  await journey.typeInto(field("Product name"), "Hemp twine, 100 m");
  await field("Product category").selectOption({ label: "Home & Kitchen" });
  await journey.typeInto(field("SKU"), "NW-TWN-100");
  await journey.typeInto(field("Product description (optional)"), "Natural hemp twine for parcels.");
  await journey.typeInto(field("Supplier price (USD)"), "3.456");
  await journey.typeInto(field("Available inventory"), "75");
  const before = await run.service.commands();
  await form().getByRole("button", { name: "Save product" }).click();
  await toast("Enter a valid supplier price with no more than two decimal places.").waitFor();
  await journey.checkPage(page, role, "product-bad-price");

  await journey.retype(page, field("Supplier price (USD)"), "3.45");
  await journey.retype(page, field("Available inventory"), "lots");
  await form().getByRole("button", { name: "Save product" }).click();
  await toast("Enter a valid inventory quantity.").waitFor();
  assert.deepEqual(await run.service.commands(), before, "nothing was sent for bad input");

  await journey.retype(page, field("Available inventory"), "75");
  await form().getByRole("button", { name: "Save product" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, productConversation(), {
    type: "create_supplier_product",
    data: {
      definition: {
        category_id: 1,
        name: "Hemp twine, 100 m",
        sku: "NW-TWN-100",
        description: "Natural hemp twine for parcels.",
        unit_price_minor: 345,
        stock_quantity: 75,
        active: true,
      },
    },
  });
  await journey.eventually(async () => (await field("Supplier price (USD)").count()) === 0 || undefined,
    "the form closed once the service took it");
});

test("editing a product reaches the service as sent", async () => {
  const product = world.products.find((p) => p.product_id === world.hints.product_to_edit.product_id);
  await entry("Products").click();
  await productRow(product.name).getByRole("button", { name: "Edit" }).click();
  await journey.eventually(async () => (await field("Product name").inputValue()) === product.name || undefined,
    "the form holds the product");
  await journey.checkPage(page, role, "product-edit");
  const description = await field("Product description (optional)").inputValue();
  const price = await field("Supplier price (USD)").inputValue();
  await journey.retype(page, field("Available inventory"), "420");
  const before = await run.service.commands();
  await form().getByRole("button", { name: "Save product" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, productConversation(), {
    type: "update_supplier_product",
    data: {
      product_id: product.product_id,
      definition: {
        category_id: product.category_id,
        name: product.name,
        sku: product.sku,
        description,
        unit_price_minor: Math.round(Number(price) * 100),
        stock_quantity: 420,
        active: product.active,
      },
    },
  });
  // The service has the command; the form closes once its reply is back.
  await journey.eventually(async () => (await field("Supplier price (USD)").count()) === 0 || undefined,
    "the form closed once the service took it");
});

test("the product drawer holds the keyboard and covers the table below 1536 pixels", async () => {
  const product = world.products.find((p) => p.product_id === world.hints.product_to_edit.product_id);
  await entry("Products").click();
  await productRow(product.name).waitFor();
  const edit = productRow(product.name).getByRole("button", { name: "Edit" });
  try {
    await page.setViewportSize({ width: 1200, height: 800 });
    const before = await run.service.commands();
    await dialogs.checkDialogKeyboard(page, {
      name: "product drawer", opener: edit, first: field("Product name"), shown: form(),
      whileOpen: async () => {
        await content().locator('tr[aria-current="true"]', { hasText: product.name }).waitFor();
        assert.equal(await content().locator('tr[aria-current="true"]').count(), 1, "one row is marked");
        assert.deepEqual(await dialogs.controlsUnderThePointer(content().locator("tbody button")), [],
          "no row's Edit takes a click while the drawer is open");
        assert.deepEqual(await dialogs.controlsUnderThePointer(content().getByRole("button", { name: "Add product" })), [],
          "nor does Add product");
        // What is typed stays until Cancel or Escape drops it.
        await page.keyboard.press("End");
        await page.keyboard.type(" (typed)");
        await page.keyboard.press("Shift+Tab");
        await page.keyboard.press("Tab");
        assert.equal(await field("Product name").inputValue(), `${product.name} (typed)`);
      },
    });
    assert.equal(await content().locator('tr[aria-current="true"]').count(), 0, "no row is marked once it closed");
    assert.deepEqual(await run.service.commands(), before, "Escape sends nothing");

    await page.setViewportSize({ width: 1024, height: 700 });
    await edit.click();
    const save = form().getByRole("button", { name: "Save product" });
    await save.waitFor();
    assert.ok(await dialogs.inViewAndReachable(save), "Save product is in view at 1024x700");
    await page.keyboard.press("Escape");
    await form().waitFor({ state: "detached" });
  } finally {
    await page.setViewportSize(journey.defaultSize);
  }
});

test("an order conversation opens at its newest message, and an appended message shows at once", async () => {
  const { conversation_id: conversationId, author } = world.hints.realtime;
  const order = world.sub_orders.find((o) => o.conversation_id === conversationId);
  await openSubOrder(order.sub_order_id);
  await journey.assertChatAtEnd(page);
  await journey.checkPage(page, role, `sub-order-${order.sub_order_id}`);
  const arriving = "Could the spoons go in a separate box? It's a gift.";
  await run.service.appendText(conversationId, author.user_id, arriving);
  await journey.assertInView(content().getByText(arriving, { exact: true }));
  await journey.assertChatAtEnd(page);
  await journey.screenshot(page, role, "order-conversation-realtime");
});

test("a text of several lines with a long word shows as written in the order conversation", async () => {
  const { conversation_id: conversationId, author } = world.hints.realtime;
  await openSubOrder(world.sub_orders.find((o) => o.conversation_id === conversationId).sub_order_id);
  await run.service.appendText(conversationId, author.user_id, journey.textAsWritten);
  await journey.assertShownAsWritten(page, journey.textAsWritten);
  await journey.screenshot(page, role, "text-as-written");
});

test("confirming a shipment reaches the service as sent", async () => {
  const { sub_order_id: id, conversation_id: conversationId } = world.hints.confirm_shipment;
  await openSubOrder(id);
  const confirm = content().getByRole("button", { name: "Confirm shipment" });
  assert.equal(await confirm.isDisabled(), true, "no shipment without carrier and tracking number");
  await journey.typeInto(content().getByPlaceholder("Carrier"), "UPS");
  await journey.typeInto(content().getByPlaceholder("Tracking number"), "1Z999AA10123456784");
  await journey.checkPage(page, role, `sub-order-${id}`);
  const before = await run.service.commands();
  await confirm.click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, conversationId, {
    type: "advance_sub_order",
    data: { action: { type: "mark_shipped", data: { carrier: "UPS", tracking_number: "1Z999AA10123456784" } } },
  });
});

test("reporting a sub-order unable to ship reaches the service as sent", async () => {
  const { sub_order_id: id, conversation_id: conversationId } = world.hints.start_or_refuse;
  await openSubOrder(id);
  const reason = "The speckled glaze is out until January.";
  await journey.typeInto(content().getByPlaceholder("Reason the order cannot ship"), reason);
  const before = await run.service.commands();
  await content().getByRole("button", { name: "Report unable to ship" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, conversationId,
    { type: "advance_sub_order", data: { action: { type: "report_cannot_ship", data: { reason } } } });
  await content().getByText("Unable to ship", { exact: true }).first().waitFor();
});

test("the billing filters have names a screen reader reads", async () => {
  await entry("Billing").click();
  await content().getByRole("combobox").first().waitFor();
  await dialogs.assertSelectsNamed(page, "billing");
});

test("sign-out returns to the card and the local database keeps nothing of the account", async () => {
  await journey.signOutAndCheck(page, run.app, role);
});
