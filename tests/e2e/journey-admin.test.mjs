// The administrator's workspace end to end: the program's own root in
// Chromium against the test service with the administrator's world (see
// workspace.mjs). The tests run in order on one page, as one user's session.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as dialogs from "./dialogs.mjs";
import * as journey from "./workspace.mjs";
import { content, entry, journeyOf, page, run, sidebar, world } from "./journey.mjs";

const role = "admin";
journeyOf(role);

const filter = (label) => content().getByRole("button", { name: label, exact: true });
const applicationRow = (applicant) => content().locator("article", { hasText: applicant });
const statusLabels = { pending: "Pending", reviewing: "Under review", approved: "Approved", rejected: "Rejected" };
// The administrator's own conversation, where claims and categories go.
const accountConversation = () => world.conversations.find((c) => c.subject.type === "user_config").conversation_id;

async function openReview(certification) {
  await entry("Provider certifications").click();
  await filter("Under review").click();
  await applicationRow(certification.applicant).getByRole("button", { name: "Continue review" }).click();
  await content().getByText(`Provider certification #${certification.certification_id}`, { exact: true }).waitFor();
}

test("the administrator signs in through the form, typing key by key", async () => {
  await journey.checkSignIn(page, world, "Administrator workspace");
});

test("certifications are listed by status, with the pending count on the entry", async () => {
  const counts = world.certifications.by_status;
  await journey.badgeOf(page, /^Provider certifications/).getByText(String(counts.pending), { exact: true }).waitFor();
  for (const [status, label] of Object.entries(statusLabels)) {
    await filter(label).click();
    for (const item of world.certifications.items.filter((c) => c.status === status))
      await content().getByText(item.applicant, { exact: true }).first().waitFor();
    await journey.eventually(async () =>
      (await content().getByText(label, { exact: true }).count()) === counts[status] + 1 || undefined,
    `${counts[status]} applications ${label}`);
    await journey.checkPage(page, role, `certifications-${status}`);
  }
  await filter("All").click();
  await journey.checkPage(page, role, "certifications-all");
});

test("categories and contact inquiries show what the world holds", async () => {
  await entry("Product categories").click();
  for (const category of world.categories.items) {
    const row = content().locator("tr", { hasText: category.name });
    await row.getByText(category.active ? "Active" : "Inactive", { exact: true }).waitFor();
  }
  await journey.checkStyles(page, content().getByRole("button", { name: "Add category" }), journey.sidebarGreen);
  await journey.checkPage(page, role, "categories");

  await entry("Contact inquiries").click();
  for (const inquiry of world.contact_inquiries) {
    await content().getByText(inquiry.name, { exact: true }).waitFor();
    await content().getByText(inquiry.email, { exact: true }).waitFor();
  }
  await journey.checkPage(page, role, "contact-inquiries");
});

test("a review opens at its newest message; an appended message shows at once; the active entry returns to the list",
  async () => {
    const review = world.hints.review_in_progress;
    const certification = world.certifications.items.find((c) => c.certification_id === review.certification_id);
    await openReview(certification);
    await journey.assertChatAtEnd(page);
    await journey.checkPage(page, role, "review");

    const arriving = "Both stores' references are on their way to you.";
    await run.service.appendText(world.hints.realtime.conversation_id, world.hints.realtime.author.user_id, arriving);
    await journey.assertInView(content().getByText(arriving, { exact: true }));
    await journey.assertChatAtEnd(page);
    await journey.screenshot(page, role, "review-realtime");

    // The entry is already the active one; it still leaves the review.
    await entry("Provider certifications").click();
    await filter("Pending").waitFor();
    await journey.eventually(async () =>
      (await content().getByText(`Provider certification #${certification.certification_id}`).count()) === 0 ||
      undefined, "the review closed");
  });

test("a text of several lines with a long word shows as written in the review", async () => {
  const review = world.hints.review_in_progress;
  await openReview(world.certifications.items.find((c) => c.certification_id === review.certification_id));
  await run.service.appendText(world.hints.realtime.conversation_id, world.hints.realtime.author.user_id,
    journey.textAsWritten);
  await journey.assertShownAsWritten(page, journey.textAsWritten);
  await journey.screenshot(page, role, "text-as-written");
});

test("the qualification detail draws its ideographic comma from the bundled face, in the review and in the list",
  async () => {
    const review = world.hints.review_in_progress;
    const certification = world.certifications.items.find((c) => c.certification_id === review.certification_id);
    const detail = /^Etsy × categories \d+、\d+ · \d+ years of experience$/;
    await openReview(certification);
    await journey.assertDrawnByBundledFaces(page, content().getByText(detail).first(), "Noto Sans JP");
    await entry("Provider certifications").click();
    await filter("Under review").click();
    await journey.assertDrawnByBundledFaces(page, applicationRow(certification.applicant).getByText(detail),
      "Noto Sans JP");
  });

test("a claim answered after another review was opened leaves that review on screen", async () => {
  const claimed = world.certifications.items.find((c) =>
    c.status === "pending" && c.certification_id !== world.hints.claimable.certification_id);
  const other = world.certifications.items.find((c) =>
    c.certification_id === world.hints.review_in_progress.certification_id);
  const title = (certification) =>
    content().getByText(`Provider certification #${certification.certification_id}`, { exact: true });
  await entry("Provider certifications").click();
  await filter("Pending").click();
  const claim = await run.service.holdNextReply(`/api/v3/conversations/${accountConversation()}/messages`);
  await applicationRow(claimed.applicant).getByRole("button", { name: "Claim review" }).click();
  await claim.arrived();
  await filter("Under review").click();
  await applicationRow(other.applicant).getByRole("button", { name: "Continue review" }).click();
  await title(other).waitFor();
  // The claim's answer asks for a reload of the list once it has decided
  // on the review.
  const reload = await run.service.holdNextReply("/api/v3/admin/provider-certifications");
  await claim.release();
  await reload.arrived();
  await reload.release();
  // A message that arrives later shows after whatever the answer drew.
  const later = "The second reference letter is attached now.";
  await run.service.appendText(world.hints.realtime.conversation_id, world.hints.realtime.author.user_id, later);
  await content().getByText(later, { exact: true }).waitFor();
  assert.equal(await title(other).count(), 1, "the review opened meanwhile stays");
  assert.equal(await title(claimed).count(), 0, "the claimed review does not replace it");
  await journey.checkPage(page, role, "review-after-claim");
});

test("the decision dialogs hold the keyboard and give the focus back", async () => {
  const review = world.hints.review_in_progress;
  const certification = world.certifications.items.find((c) => c.certification_id === review.certification_id);
  await openReview(certification);
  const dialog = () => page.locator('[aria-modal="true"]');
  const rows = [
    { name: "reject", opener: content().getByRole("button", { name: "Reject", exact: true }),
      first: page.getByPlaceholder("Reason for rejection"), shown: page.getByText("Reject certification", { exact: true }) },
    // No field: its first button, the close button.
    { name: "approve", opener: content().getByRole("button", { name: "Approve certification" }),
      first: dialog().locator("button").first(),
      shown: page.getByText("This provider qualification will become active immediately.", { exact: true }) },
  ];
  for (const row of rows) await dialogs.checkDialogKeyboard(page, row);
});

test("claiming a certification reaches the service as sent, and opens its review", async () => {
  const claimable = world.hints.claimable;
  await entry("Provider certifications").click();
  await filter("Pending").click();
  const before = await run.service.commands();
  await applicationRow(claimable.applicant.display_name).getByRole("button", { name: "Claim review" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, accountConversation(),
    { type: "claim_provider_certification_review", data: { certification_id: claimable.certification_id } });
  await content().getByText(`Provider certification #${claimable.certification_id}`, { exact: true }).waitFor();
  await journey.checkPage(page, role, "claimed-review");
});

test("deciding a certification reaches the service as sent", async () => {
  const review = world.hints.review_in_progress;
  const certification = world.certifications.items.find((c) => c.certification_id === review.certification_id);
  await openReview(certification);
  await content().getByRole("button", { name: "Reject", exact: true }).click();
  const confirm = page.getByRole("button", { name: "Confirm rejection" });
  assert.equal(await confirm.isDisabled(), true, "no rejection without a reason");
  const reason = "The Etsy references could not be confirmed yet; please apply again with them.";
  await journey.typeInto(page.getByPlaceholder("Reason for rejection"), reason);
  await journey.checkPage(page, role, "reject-dialog");
  const before = await run.service.commands();
  await confirm.click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, review.conversation_id,
    { type: "review_provider_certification", data: { decision: { type: "reject", reason } } });
});

test("the category drawer holds the keyboard and covers the table below 1280 pixels", async () => {
  const edited = world.hints.category_to_edit;
  await entry("Product categories").click();
  const row = content().locator("tr", { hasText: edited.name });
  await row.waitFor();
  try {
    await page.setViewportSize({ width: 1200, height: 800 });
    const before = await run.service.commands();
    await dialogs.checkDialogKeyboard(page, {
      name: "category drawer", opener: row.getByRole("button", { name: "Edit" }),
      first: content().locator("aside input").first(), shown: content().locator("aside form"),
      whileOpen: async () => {
        await content().locator('tr[aria-current="true"]', { hasText: edited.name }).waitFor();
        assert.deepEqual(await dialogs.controlsUnderThePointer(content().locator("tbody button")), [],
          "no row's Edit takes a click while the drawer is open");
        assert.deepEqual(
          await dialogs.controlsUnderThePointer(content().getByRole("button", { name: "Add category" })), [],
          "nor does Add category");
      },
    });
    assert.equal(await content().locator('tr[aria-current="true"]').count(), 0, "no row is marked once it closed");
    assert.deepEqual(await run.service.commands(), before, "Escape sends nothing");
  } finally {
    await page.setViewportSize(journey.defaultSize);
  }
});

test("saving a category reaches the service as sent", async () => {
  const edited = world.hints.category_to_edit;
  await entry("Product categories").click();
  await content().locator("tr", { hasText: edited.name }).getByRole("button", { name: "Edit" }).click();
  const description = content().locator("aside textarea");
  await journey.eventually(async () => (await description.inputValue()) !== "" || undefined, "the form holds it");
  const text = "Candles, diffusers, incense, wax melts and candle-making supplies.";
  await journey.retype(page, description, text);
  await journey.checkPage(page, role, "category-edit");
  const before = await run.service.commands();
  await content().getByRole("button", { name: "Save category" }).click();
  const [sent] = await journey.newCommands(run.service, before);
  journey.assertCommand(sent, accountConversation(), {
    type: "update_product_category",
    data: { category_id: edited.category_id, definition: { name: edited.name, description: text }, active: true },
  });
});

test("sign-out returns to the card and the local database keeps nothing of the account", async () => {
  await journey.signOutAndCheck(page, run.app, role);
});
