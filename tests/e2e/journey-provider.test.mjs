// The service provider's workspace end to end: the program's own root in
// Chromium against the test service with the provider's world (see
// workspace.mjs). The tests run in order on one page, as one user's session.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as dialogs from "./dialogs.mjs";
import * as journey from "./workspace.mjs";
import { content, journeyOf, page, run, sidebar, world } from "./journey.mjs";

const role = "provider";
journeyOf(role);

const { dollars } = journey;
// The main entry; the stores' menus have entries of that name too.
const conversationsEntry = () => sidebar().getByRole("button", { name: /^Conversations/ }).first();
const conversationWith = (id) => world.conversations.find((c) => c.conversation_id === id);
const userConversation = () => world.conversations.find((c) => c.subject.type === "user_config").conversation_id;

// The title a conversation has in the provider's list.
function titleOf(conversation) {
  const { subject } = conversation;
  if (subject.type === "provider_certification") return `Provider certification #${subject.certification_id}`;
  if (subject.type === "provider_contact") {
    const hinted = Object.values(world.hints).find((hint) => hint?.conversation_id === conversation.conversation_id);
    return (hinted?.with ?? hinted?.from)?.display_name;
  }
  return `${journey.conversationTitles[subject.type]} #${subject.store_id}`;
}

async function openConversation(title) {
  await conversationsEntry().click();
  await content().getByRole("button", { name: title }).first().click();
}

test("the provider signs in through the form, typing key by key", async () => {
  await journey.checkSignIn(page, world, "Service provider workspace");
});

test("billing shows the world's balance and bills", async () => {
  await sidebar().getByRole("button", { name: "Billing" }).click();
  await content().locator("article", { hasText: "Available to withdraw" })
    .getByText(dollars(world.bills.balance_minor), { exact: true }).waitFor();
  await content().locator("article", { hasText: "30-day revenue share" })
    .getByText(dollars(world.bills.by_category.commission.last_30_days_income_minor), { exact: true }).waitFor();
  await journey.eventually(async () => (await journey.billRows(page).count()) === world.bills.last_30_days || undefined,
    "the bills of the last 30 days");
  await journey.checkPage(page, role, "billing");
});

test("notifications and conversations are listed with their unread counts", async () => {
  await journey.badgeOf(page, /Notifications/).getByText(String(world.notifications.unread), { exact: true }).waitFor();
  await sidebar().getByRole("button", { name: /Notifications/ }).click();
  await content().getByRole("button", { name: `Unread (${world.notifications.unread})` }).waitFor();
  await journey.checkPage(page, role, "notifications");

  await journey.badgeOf(page, /Conversations/)
    .getByText(String(world.badges.conversations_needing_attention), { exact: true }).waitFor();
  await conversationsEntry().click();
  const listed = world.conversations.filter((c) => c.displayed_messages > 0);
  for (const conversation of listed) {
    const title = titleOf(conversation);
    if (!title) continue;
    const row = content().getByRole("button", { name: title }).first();
    await row.waitFor();
    if (conversation.unread > 0) await row.getByText(String(conversation.unread), { exact: true }).waitFor();
  }
  await journey.checkPage(page, role, "conversations");
});

test("each store shows its overview and its menu, the chevron answering every click of its icon", async () => {
  await sidebar().getByText(String(world.stores.length), { exact: true }).first().waitFor();
  const platforms = { shopify: "Shopify", etsy: "Etsy", amazon: "Amazon", e_bay: "eBay" };
  for (const store of world.stores) {
    await journey.storeRow(page, store.name).getByText(platforms[store.platform], { exact: true }).waitFor();
    await journey.openStore(page, store.name);
    await content().getByText("Store overview").waitFor();
    for (const group of world.groups.filter((g) => g.store_id === store.store_id))
      await content().getByText(group.name, { exact: true }).waitFor();
    await journey.checkPage(page, role, `store-${store.store_id}-overview`);
    await journey.checkChevron(page, store.name);
    await journey.openStoreArea(page, store.name, "Conversations");
    await journey.checkPage(page, role, `store-${store.store_id}-conversations`);
  }
});

test("the profile shows the approved qualification", async () => {
  await sidebar().getByRole("button", { name: new RegExp(world.account.display_name) }).click();
  await content().getByText(world.hints.approved_qualification, { exact: true }).waitFor();
  await content().getByText("Qualification is active").first().waitFor();
  await journey.checkPage(page, role, "profile");
});

test("the chat's dialogs and the contact dialog hold the keyboard and give the focus back", async () => {
  const dialog = () => page.locator('[aria-modal="true"]');
  const { invitation, agreement_to_propose: agreement } = world.hints;
  const rows = [
    { name: "members", conversation: invitation.from.display_name,
      opener: () => content().getByRole("button", { name: "Members", exact: true }),
      first: () => dialog().getByTitle("Close"), shown: () => page.getByText("Current members", { exact: true }) },
    { name: "invitation", conversation: invitation.from.display_name,
      opener: () => content().getByRole("button", { name: `Respond to store #${invitation.store_id} invitation` }),
      first: () => page.getByRole("button", { name: "Decide later" }),
      shown: () => page.getByText("Respond to store invitation", { exact: true }) },
    { name: "service agreement", conversation: `Store setup conversation #${agreement.store_id}`,
      opener: () => content().getByRole("button", { name: "Submit service agreement" }),
      first: () => dialog().locator("input").first(),
      shown: () => page.getByText("Team share of net order revenue (%)", { exact: true }) },
    { name: "add contact",
      opener: () => content().getByRole("button", { name: "Add contact" }),
      first: () => page.getByPlaceholder("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"),
      shown: () => page.getByText("Enter the other person's UUID. An existing contact conversation will be reused.") },
  ];
  for (const row of rows) {
    if (row.conversation) await openConversation(row.conversation);
    else await conversationsEntry().click();
    await dialogs.checkDialogKeyboard(page, { name: row.name, opener: row.opener(), first: row.first(), shown: row.shown() });
  }
});

test("the billing filters have names a screen reader reads", async () => {
  await sidebar().getByRole("button", { name: "Billing" }).click();
  await content().getByRole("combobox").first().waitFor();
  await dialogs.assertSelectsNamed(page, "billing");
});

test("answering the invitation reaches the service as sent", async () => {
  const invitation = world.hints.invitation;
  await openConversation(invitation.from.display_name);
  const respond = content().getByRole("button", { name: `Respond to store #${invitation.store_id} invitation` });
  await journey.assertInView(content().getByText(invitation.store_name, { exact: true }));
  await journey.assertChatAtEnd(page);
  await journey.checkPage(page, role, "invitation");
  await respond.click();
  const before = await run.service.commands();
  await page.getByRole("button", { name: "Accept", exact: true }).click();
  const [sent] = await journey.newCommands(run.service, before);
  assert.equal(sent.content.type, "respond_to_store_team_invitation");
  assert.equal(sent.content.data.accept, true);
  assert.match(sent.content.data.invitation_message_id, /^[0-9a-f-]{36}$/);
  journey.assertCommand(sent, invitation.conversation_id, sent.content);
});

test("a text to a contact opens at the newest message and reaches the service as sent", async () => {
  const { conversation_id: conversationId, with: contact } = world.hints.text_conversation;
  await openConversation(contact.display_name);
  await journey.assertInView(content().getByText(conversationWith(conversationId).last_text, { exact: true }));
  await journey.assertChatAtEnd(page);
  await journey.checkPage(page, role, "contact-conversation");
  const text = "Coffee it is: Thursday at ten, by the harbour?";
  const before = await run.service.commands();
  await journey.typeInto(content().getByPlaceholder("Write a message…"), text);
  await content().getByRole("button", { name: "Send" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, conversationId, { type: "send_conversation_text", data: { text } });
  await journey.assertInView(content().getByText(text, { exact: true }));
});

test("a text typed over several lines with a long word reaches the service as typed and shows as written", async () => {
  const { conversation_id: conversationId, with: contact } = world.hints.text_conversation;
  await openConversation(contact.display_name);
  const before = await run.service.commands();
  // Enter in the message field starts a new line; the Send button sends.
  await journey.typeInto(content().getByPlaceholder("Write a message…"), journey.textAsWritten);
  await content().getByRole("button", { name: "Send" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, conversationId, { type: "send_conversation_text", data: { text: journey.textAsWritten } });
  await journey.assertShownAsWritten(page, journey.textAsWritten);
  await journey.screenshot(page, role, "text-as-written");
});

test("a message the service appends shows on the open conversation without any action", async () => {
  const { conversation_id: conversationId, author } = world.hints.realtime;
  await openConversation(titleOf(conversationWith(conversationId)));
  await journey.assertInView(content().getByText(conversationWith(conversationId).last_text, { exact: true }));
  const arriving = "The winter range photos are in the shared folder.";
  await run.service.appendText(conversationId, author.user_id, arriving);
  await journey.assertInView(content().getByText(arriving, { exact: true }));
  await journey.assertChatAtEnd(page);
  await journey.screenshot(page, role, "store-conversation-realtime");
});

test("adding a contact reaches the service as sent", async () => {
  const contact = world.hints.addable_contact;
  await conversationsEntry().click();
  await content().getByRole("button", { name: "Add contact" }).click();
  const field = page.getByPlaceholder("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx");
  await journey.typeInto(field, contact.user_id);
  await journey.checkPage(page, role, "add-contact");
  const before = await run.service.commands();
  await page.getByRole("button", { name: "Add", exact: true }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, userConversation(),
    { type: "add_provider_contact", data: { provider_user_id: contact.user_id } });
});

test("a certification application reaches the service as sent", async () => {
  await sidebar().getByRole("button", { name: new RegExp(world.account.display_name) }).click();
  await content().getByRole("button", { name: "Apply for certification" }).click();
  await content().getByRole("button", { name: "Customer service specialist" }).click();
  await journey.typeInto(content().getByPlaceholder("0"), "6");
  const fields = content().locator("textarea");
  const skills = "Six years answering buyers for two Etsy candle shops, in English and French.";
  const materials = "References from Saltmarsh Candles.";
  await journey.typeInto(fields.nth(0), skills);
  await journey.typeInto(fields.nth(1), materials);
  await journey.checkStyles(page, content().getByRole("button", { name: "Submit application" }), journey.sidebarGreen);
  await journey.checkPage(page, role, "certification-application");
  const before = await run.service.commands();
  await content().getByRole("button", { name: "Submit application" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, userConversation(), {
    type: "apply_for_provider_certification",
    data: {
      application: {
        qualification: { type: "customer_service" },
        experience_years: 6,
        experience_summary: skills,
        supporting_materials: materials,
      },
    },
  });
});

test("sign-out returns to the card and the local database keeps nothing of the account", async () => {
  await journey.signOutAndCheck(page, run.app, role);
});
