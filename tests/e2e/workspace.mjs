// What the workspace journeys share: the standalone test service with a
// seeded world, the program's own root served by the browser host
// (storvane_browser_app) against that service, Debian's Chromium, and the
// checks every page gets. Each journey file starts one service, one host and
// one browser, and stops them at the end, whatever happens.
//
//   STORVANE_TEST_SERVICE=<storvane_test_service_main>
//   STORVANE_BROWSER_APP=<storvane_browser_app>
//   STORVANE_ASSETS=<folder of app.css>
//   STORVANE_ARTIFACTS=<folder for the screenshots>
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before } from "node:test";
import { promisify } from "node:util";
import { chromium } from "playwright-core";

const serviceBinary = process.env.STORVANE_TEST_SERVICE;
const appBinary = process.env.STORVANE_BROWSER_APP;
const assets = process.env.STORVANE_ASSETS;
const artifacts = process.env.STORVANE_ARTIFACTS;

// The size the pages are checked at; the desktop window opens at 1200x800.
export const defaultSize = { width: 1280, height: 800 };
export const windowSize = { width: 1200, height: 800 };
export const smallSize = { width: 1024, height: 700 };
// Colours of frontend/assets/app.css and the workspaces' classes.
export const moss = "rgb(53, 83, 63)";
export const sidebarGreen = "rgb(23, 63, 48)";

// Waits are for conditions; these only bound them, generously, for a
// loaded machine and a sanitizer build.
export const patience = 30_000;

export function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Polls `probe` until it gives something other than undefined.
export async function eventually(probe, what, ms = patience) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`${what}: not within ${ms} ms${last ? ` (${last.message})` : ""}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function stopProcess(child, name) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exited = once(child, "exit");
  child.kill("SIGTERM");
  return withTimeout(exited, 15_000, `${name}'s stop`).catch((error) => {
    child.kill("SIGKILL");
    throw error;
  });
}

// The lines a child writes on standard output, one at a time.
function lineReader(child) {
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return async (what) => {
    const next = await withTimeout(lines.next(), 60_000, what);
    assert.ok(!next.done, `${what}: the process ended first`);
    return next.value;
  };
}

// The test service with `role`'s world on a port it picks: its origin, the
// base URL the program takes, the world's summary, and its control routes.
// `messages`: the merchant's world after a busy year of about that many
// messages (see storvane_test_service_main --messages).
export async function startService(role, { messages } = {}) {
  assert.ok(serviceBinary, "STORVANE_TEST_SERVICE names the test service");
  const worldArguments = messages === undefined ? ["--world", role] : ["--world", role, "--messages", String(messages)];
  const child = spawn(serviceBinary, worldArguments, { stdio: ["ignore", "pipe", "inherit"] });
  const readLine = lineReader(child);
  const port = Number(await readLine("the test service's port"));
  assert.ok(Number.isInteger(port) && port > 0);
  const summary = JSON.parse(await readLine("the world's summary"));
  const origin = `http://127.0.0.1:${port}`;
  return {
    origin,
    baseUrl: `${origin}/api/v3`,
    summary,
    // Every command post received, in order, with its body parsed.
    async commands() {
      const response = await fetch(`${origin}/control/commands`);
      assert.equal(response.status, 200);
      return (await response.json()).map((post) => ({ conversation_id: post.conversation_id, ...JSON.parse(post.body) }));
    },
    // Appends a message to a conversation as `author` and signals the
    // inbox; `content` is the message content's JSON text (integers beyond
    // what a JavaScript number holds stay exact).
    async appendMessage(conversationId, authorUserId, content) {
      const response = await fetch(`${origin}/control/messages`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: `{"conversation_id":${conversationId},"author_user_id":${JSON.stringify(authorUserId)},` +
          `"content":${content}}`,
      });
      assert.equal(response.status, 200, await response.text());
    },
    // Appends a text to a conversation as `author` and signals the inbox.
    async appendText(conversationId, authorUserId, text) {
      await this.appendMessage(conversationId, authorUserId,
        JSON.stringify({ type: "conversation_text_sent", data: { text } }));
    },
    // Holds the service's next reply to `path` (without query) until it is
    // released: for looking at the program while that request is in flight.
    async holdNextReply(path) {
      const response = await fetch(`${origin}/control/holds`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ path }),
      });
      const text = await response.text();
      assert.equal(response.status, 200, text);
      const { hold } = JSON.parse(text);
      return {
        // Waits until a request has reached the hold.
        arrived: () => eventually(async () => {
          const state = await fetch(`${origin}/control/holds/${hold}`);
          return (await state.json()).arrivals >= 1 || undefined;
        }, `a request to ${path}`),
        release: async () => {
          const released = await fetch(`${origin}/control/holds/${hold}/release`, { method: "POST" });
          assert.equal(released.status, 204);
        },
      };
    },
    stop: () => stopProcess(child, "the test service"),
  };
}

// Waits until the service has received `count` more commands than `before`
// held, and gives the new ones.
export async function newCommands(service, before, count = 1) {
  return eventually(async () => {
    const all = await service.commands();
    if (all.length >= before.length + count) return all.slice(before.length);
    return undefined;
  }, `${count} new command(s) at the service`);
}

// The command whose content is `content`, with a message id of its own.
export function assertCommand(received, conversationId, content) {
  assert.equal(received.conversation_id, conversationId, "the command goes to its conversation");
  assert.match(received.id, /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    "a time-ordered message id");
  assert.deepEqual(received.content, content);
}

// storvane_browser_app in a fresh working folder (its local database and
// per-user key stay there), speaking to `service`.
export async function startApp(service) {
  assert.ok(appBinary && assets, "STORVANE_BROWSER_APP and STORVANE_ASSETS name the app and its stylesheet");
  const work = mkdtempSync(join(tmpdir(), "storvane-journey-"));
  const child = spawn(appBinary, [assets], {
    cwd: work,
    env: { ...process.env, XDG_DATA_HOME: join(work, "data"), STORVANE_TEST_SERVICE_URL: service.baseUrl },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const readLine = lineReader(child);
  const address = new URL(await readLine("the browser app's address"));
  return {
    address,
    database: join(work, "stov-local.db"),
    async stop() {
      try {
        await stopProcess(child, "the browser app");
      } finally {
        rmSync(work, { recursive: true, force: true });
      }
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    timeout: 60_000,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
}

// A page of the app at the default size, with the script errors it reports
// collected for closePage.
export async function openApp(browser, app) {
  const page = await browser.newPage({ viewport: defaultSize });
  page.setDefaultTimeout(patience);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  page.problems = problems;
  await page.goto(app.address.href);
  return page;
}

export async function closePage(page) {
  if (!page) return;
  await page.close();
  assert.deepEqual(page.problems, [], "the page reported no error");
}

// Types as a user does: a click into the field, then key by key.
export async function typeInto(locator, text) {
  await locator.click();
  await locator.pressSequentially(text);
}

// The workspace's sidebar: the first aside of a section (the toasts have
// an aside of their own).
export const sidebar = (page) => page.locator("section > aside").first();

// The page beside the sidebar.
export const content = (page) => page.locator("section > main");

export const dollars = (minor) => `$${(minor / 100).toFixed(2)}`;

// The sidebar entry's count badge.
export const badgeOf = (page, entry) => sidebar(page).getByRole("button", { name: entry }).locator("span.rounded-full");

// The bill numbers listed on the billing page, one a row.
export const billRows = (page) => content(page).locator("span.font-mono", { hasText: /^#\d+$/ });
// How many bills the list holds: it draws only the rows near its view.
export async function billCount(page) {
  const list = content(page).locator("[data-windowed]");
  return (await list.count()) === 0 ? 0 : Number(await list.first().getAttribute("data-windowed"));
}

// The titles of store conversations, by their subject.
export const conversationTitles = {
  build_store: "Store setup conversation",
  store_config: "Store configuration conversation",
  store_default: "Store team conversation",
  store_orders: "Order collaboration",
  store_listings: "Product collaboration",
  store_tasks: "Task collaboration",
};

// A store's row in the sidebar: its name button and its chevron.
export const storeRow = (page, name) =>
  sidebar(page).locator("div.flex", { has: page.getByRole("button", { name }) }).last();

export async function openStore(page, name) {
  await storeRow(page, name).getByRole("button", { name }).click();
  await content(page).locator("header").getByText(name, { exact: true }).waitFor();
}

// The chevron, clicked on its icon itself, as a user aims at it.
export async function toggleStore(page, name, expect) {
  await storeRow(page, name).locator("button[title] svg").click();
  await storeRow(page, name).locator(`button[title="${expect === "open" ? "Collapse store" : "Expand store"}"]`)
    .waitFor();
}

// Opens the store's menu if it is closed, then its entry `area`.
export async function openStoreArea(page, name, area) {
  const row = storeRow(page, name);
  if ((await row.locator("button[title]").getAttribute("title")) === "Expand store")
    await toggleStore(page, name, "open");
  // The store's entry holds its row and, below it, its menu.
  await row.locator("xpath=..").getByRole("button", { name: area, exact: true }).click();
}

// The chevron opens and closes the store's menu on every click of its icon.
export async function checkChevron(page, name) {
  const row = storeRow(page, name);
  if ((await row.locator("button[title]").getAttribute("title")) === "Collapse store")
    await toggleStore(page, name, "closed");
  for (let round = 0; round < 3; ++round) {
    await toggleStore(page, name, "open");
    await row.locator("xpath=..").getByRole("button", { name: "Conversations", exact: true }).waitFor();
    await toggleStore(page, name, "closed");
  }
}

// Selects the whole text of a field and types `text` over it, key by key.
export async function retype(page, field, text) {
  await field.click();
  await page.keyboard.press("ControlOrMeta+a");
  await field.pressSequentially(text);
}

export const emailField = (page) => page.getByPlaceholder("you@example.com");
export const passwordField = (page) => page.getByPlaceholder("At least 8 characters");

export async function signIn(page, account) {
  await emailField(page).waitFor();
  await typeInto(emailField(page), account.email);
  await typeInto(passwordField(page), account.password);
  await page.getByRole("button", { name: "Enter workspace" }).click();
}

// The sign-in card in its colours, then the form typed key by key, up to
// the workspace titled `title` with the account's name in its sidebar.
export async function checkSignIn(page, world, title) {
  await emailField(page).waitFor();
  await checkStyles(page, page.getByRole("button", { name: "Enter workspace" }), moss, { withSidebar: false });
  await signIn(page, world.account);
  await sidebar(page).getByText(title).waitFor();
  await sidebar(page).getByText(world.account.display_name).waitFor();
}

// Screenshots go to the artifacts folder as <role>-<name>.png.
export async function screenshot(page, role, name) {
  if (!artifacts) return;
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, `${role}-${name}.png`) });
}

// Elements whose own text is wider than their box and neither scrolls nor
// ends in an ellipsis on purpose.
function overflowingTexts() {
  const found = [];
  for (const element of document.body.querySelectorAll("*")) {
    if (!(element instanceof HTMLElement) || element.clientWidth === 0) continue;
    const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== "");
    if (!ownText || element.scrollWidth <= element.clientWidth + 1) continue;
    const style = getComputedStyle(element);
    if (style.textOverflow === "ellipsis" || style.overflowX === "auto" || style.overflowX === "scroll") continue;
    found.push(`${element.tagName.toLowerCase()} "${element.textContent.trim().slice(0, 60)}" ` +
      `(${element.scrollWidth} > ${element.clientWidth})`);
  }
  return found;
}

// Controls that lie outside a box that clips them: no scrolling reaches
// them. A control inside a scrolling box counts as reachable when that box
// is; a scrolling box stands for its content further up.
function unreachableControls() {
  const found = [];
  const scrolls = (value) => value === "auto" || value === "scroll";
  const root = document.documentElement;
  const documentScrolls = {
    x: root.scrollWidth > root.clientWidth && getComputedStyle(document.body).overflowX !== "hidden",
    y: root.scrollHeight > root.clientHeight && getComputedStyle(document.body).overflowY !== "hidden",
  };
  for (const control of document.querySelectorAll("button, a[href], input, select, textarea")) {
    const own = control.getBoundingClientRect();
    if (own.width === 0 || own.height === 0) continue;
    let x = [own.left, own.right];
    let y = [own.top, own.bottom];
    let clippedBy = null;
    for (let box = control.parentElement; box && box !== root && !clippedBy; box = box.parentElement) {
      const style = getComputedStyle(box);
      const rect = box.getBoundingClientRect();
      if (scrolls(style.overflowX)) x = [rect.left, rect.right];
      else if (style.overflowX !== "visible" && (x[0] < rect.left - 1 || x[1] > rect.right + 1)) clippedBy = box;
      if (scrolls(style.overflowY)) y = [rect.top, rect.bottom];
      else if (style.overflowY !== "visible" && (y[0] < rect.top - 1 || y[1] > rect.bottom + 1)) clippedBy = box;
    }
    if (!clippedBy && !documentScrolls.x && (x[0] < -1 || x[1] > innerWidth + 1)) clippedBy = root;
    if (!clippedBy && !documentScrolls.y && (y[0] < -1 || y[1] > innerHeight + 1)) clippedBy = root;
    if (clippedBy) {
      const name = (control.textContent || control.getAttribute("placeholder") || control.getAttribute("title") || "")
        .trim().slice(0, 40);
      found.push(`${control.tagName.toLowerCase()} "${name}" is cut off by ${clippedBy.tagName.toLowerCase()}` +
        `.${String(clippedBy.className).split(" ").slice(0, 4).join(".")}`);
    }
  }
  return found;
}

// Texts a reader cannot see whole: a text that runs outside the visible box
// of an ancestor that clips it (sideways in any box that does not show all
// of its width, including one that would scroll; up or down only in a box
// that hides what overflows, since lists scroll down), or that ends in an
// ellipsis because it did not fit. A text in a control counts as its label.
function cutTexts() {
  const found = [];
  const root = document.documentElement;
  const clipsX = (style) => style.overflowX !== "visible";
  const clipsY = (style) => style.overflowY === "hidden" || style.overflowY === "clip";
  // The boxes that may clip `element`: its ancestors, less those an
  // absolutely or fixed positioned box escapes.
  function* clippingBoxes(element) {
    let position = getComputedStyle(element).position;
    for (let box = element.parentElement; box && box !== root; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (position === "fixed" && style.transform === "none") continue;
      if (position === "absolute" && style.position === "static" && style.transform === "none") continue;
      if (style.position !== "static") position = style.position;
      yield [box, style];
    }
  }
  const describe = (element) => `${element.tagName.toLowerCase()}.${String(element.className).split(" ").slice(0, 4).join(".")}`;
  for (const element of document.body.querySelectorAll("*")) {
    if (!(element instanceof HTMLElement) || element.closest("input, select, textarea, svg")) continue;
    const texts = [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== "");
    if (texts.length === 0) continue;
    const style = getComputedStyle(element);
    if (style.visibility !== "visible" || style.clip !== "auto" || style.clipPath !== "none") continue;
    const range = document.createRange();
    const rects = texts.flatMap((node) => {
      range.selectNodeContents(node);
      return [...range.getClientRects()].filter((rect) => rect.width > 0 && rect.height > 0);
    });
    if (rects.length === 0) continue;
    const text = {
      left: Math.min(...rects.map((rect) => rect.left)),
      right: Math.max(...rects.map((rect) => rect.right)),
      top: Math.min(...rects.map((rect) => rect.top)),
      bottom: Math.max(...rects.map((rect) => rect.bottom)),
    };
    const label = `${element.tagName.toLowerCase()} "${element.textContent.trim().slice(0, 40)}"`;
    if (style.textOverflow === "ellipsis" && clipsX(style) && element.scrollWidth > element.clientWidth + 1) {
      found.push(`${label} ends in an ellipsis (${element.scrollWidth} > ${element.clientWidth})`);
      continue;
    }
    for (const [box, boxStyle] of clippingBoxes(element)) {
      if (!clipsX(boxStyle) && !clipsY(boxStyle)) continue;
      const outer = box.getBoundingClientRect();
      const inner = {
        left: outer.left + box.clientLeft,
        right: outer.left + box.clientLeft + box.clientWidth,
        top: outer.top + box.clientTop,
        bottom: outer.top + box.clientTop + box.clientHeight,
      };
      const sideways = clipsX(boxStyle) && (text.left < inner.left - 1 || text.right > inner.right + 1);
      const vertically = clipsY(boxStyle) && (text.top < inner.top - 1 || text.bottom > inner.bottom + 1);
      if (sideways || vertically) {
        found.push(`${label} is cut by ${describe(box)}`);
        break;
      }
      // What a box scrolls down to is seen where the box is.
      if (!clipsY(boxStyle) && boxStyle.overflowY !== "visible") [text.top, text.bottom] = [inner.top, inner.bottom];
    }
    if (!found.at(-1)?.startsWith(label) && (text.left < -1 || text.right > innerWidth + 1))
      found.push(`${label} lies beside the window (${Math.round(text.left)}..${Math.round(text.right)})`);
  }
  return found;
}

// Characters of the page's text that no face the stylesheet bundles claims
// (by its unicode-range): on a machine with only DejaVu nothing may draw them.
function unbundledCharacters() {
  const ranges = [...document.fonts].flatMap((face) => face.unicodeRange.split(",").map((part) => {
    const [from, to = from] = part.trim().replace(/^U\+/i, "").split("-");
    return [parseInt(from, 16), parseInt(to, 16)];
  }));
  const found = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const character of node.data) {
      const code = character.codePointAt(0);
      if (/\s/.test(character) || ranges.some(([from, to]) => code >= from && code <= to)) continue;
      found.add(`${character} (U+${code.toString(16).toUpperCase().padStart(4, "0")})`);
    }
  }
  return [...found];
}

// Every face that draws `locator`'s text is one the page bundles, none of the
// machine's (where a character the bundled faces lack ends up, as a
// missing-glyph box), and `family` (the name inside the font file) draws
// some of it: as the engine reports the fonts it used for the element's text.
export async function assertDrawnByBundledFaces(page, locator, family) {
  await locator.waitFor();
  const session = await page.context().newCDPSession(page);
  try {
    await session.send("DOM.enable");
    await session.send("CSS.enable");
    let seen = [];
    const fonts = await eventually(async () => {
      await page.evaluate(() => document.fonts.ready);
      await locator.evaluate((element) => element.setAttribute("data-glyph-check", ""));
      try {
        const { root } = await session.send("DOM.getDocument", { depth: 0 });
        const { nodeId } = await session.send("DOM.querySelector", { nodeId: root.nodeId, selector: "[data-glyph-check]" });
        const { fonts } = await session.send("CSS.getPlatformFontsForNode", { nodeId });
        seen = fonts.map((font) => font.familyName);
        return fonts.some((font) => font.familyName.startsWith(family)) ? fonts : undefined;
      } finally {
        await locator.evaluate((element) => element.removeAttribute("data-glyph-check"));
      }
    }, `${family} drawing part of the text`).catch((error) => {
      throw new Error(`${error.message}; drawn by: ${seen.join(", ") || "nothing"}`);
    });
    assert.deepEqual(fonts.filter((font) => !font.isCustomFont), [], "no face of the machine's draws any of the text");
  } finally {
    await session.detach();
  }
}

// The sizes every page is checked at: a common laptop's, the desktop
// window's default and the smallest the window is meant for.
export const pageSizes = [defaultSize, windowSize, smallSize];

// The checks every page gets at each size: a screenshot (<name>.png at
// 1280x800, <name>-<width>x<height>.png at the others), no text wider than
// its box, none cut by a box that clips it, every control reachable, and
// every character in a face the page bundles.
export async function checkPage(page, role, name) {
  await page.evaluate(() => document.fonts.ready);
  try {
    for (const size of pageSizes) {
      const label = `${size.width}x${size.height}`;
      await page.setViewportSize(size);
      // The layout at the new size, after what resizing sets off has run.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await screenshot(page, role, size === defaultSize ? name : `${name}-${label}`);
      assert.deepEqual(await page.evaluate(overflowingTexts), [], `${name}: no text overflows its box at ${label}`);
      assert.deepEqual(await page.evaluate(cutTexts), [], `${name}: no text is cut at ${label}`);
      assert.deepEqual(await page.evaluate(unreachableControls), [], `${name}: every control is reachable at ${label}`);
    }
    assert.deepEqual(await page.evaluate(unbundledCharacters), [], `${name}: every character has a bundled face`);
  } finally {
    await page.setViewportSize(defaultSize);
  }
}

// The stylesheet and its font apply: the sidebar's green (where there is
// a sidebar), the colour of a primary button, and the bundled family for
// the page's text.
export async function checkStyles(page, primaryButton, primaryColour, { withSidebar = true } = {}) {
  if (withSidebar)
    assert.equal(await sidebar(page).evaluate((aside) => getComputedStyle(aside).backgroundColor), sidebarGreen,
      "the sidebar is drawn in its green");
  assert.equal(await primaryButton.evaluate((button) => getComputedStyle(button).backgroundColor), primaryColour,
    "the primary button is drawn in its colour");
  const font = await page.evaluate(async () => {
    await document.fonts.ready;
    return { family: getComputedStyle(document.body).fontFamily, loaded: document.fonts.check('600 14px "Inter Variable"') };
  });
  assert.match(font.family, /^"Inter Variable"/, "the page's text uses the bundled family first");
  assert.ok(font.loaded, "the bundled font is loaded");
}

// Whether a chat's scrolling list shows its end.
export async function assertChatAtEnd(page) {
  await page.waitForFunction(() => {
    const list = document.querySelector("[data-follow-end]");
    return list && list.scrollHeight - list.scrollTop - list.clientHeight <= 2;
  }, null, { timeout: patience });
}

// Waits until the element lies wholly inside its chat's scrolling list.
export async function assertInView(locator) {
  await locator.waitFor();
  await eventually(() => locator.evaluate((element) => {
    const list = element.closest("[data-follow-end]").getBoundingClientRect();
    const box = element.getBoundingClientRect();
    return box.top >= list.top - 1 && box.bottom <= list.bottom + 1 ? true : undefined;
  }), "the message in view");
}

// A text of several lines with a word longer than any bubble is wide.
export const textAsWritten = "Packing list for Thursday:\n- 40 speckled mugs\n- 12 serving bowls\nTracking: " +
  "1Z999AA1".repeat(16);

// The chat shows `text` as it was written: each of its lines starts a line
// of its own below the one before, its long word wraps onto further lines,
// and none of it runs past the edge of its bubble or of the list.
export async function assertShownAsWritten(page, text) {
  const found = await page.waitForFunction((text) => {
    const list = document.querySelector("[data-follow-end]");
    const walker = list && document.createTreeWalker(list, NodeFilter.SHOW_TEXT);
    for (let node = walker?.nextNode(); node; node = walker.nextNode()) {
      if (node.data !== text) continue;
      const range = document.createRange();
      const top = (from, to = from + 1) => {
        range.setStart(node, from);
        range.setEnd(node, to);
        return range.getBoundingClientRect().top;
      };
      const starts = [0];
      for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
      const lineTops = starts.map((start) => top(start));
      const word = text.lastIndexOf(" ") + 1;
      range.setStart(node, word);
      range.setEnd(node, text.length);
      const wordLines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
      range.selectNodeContents(node);
      const shown = range.getBoundingClientRect();
      const bubble = node.parentElement.getBoundingClientRect();
      const edge = list.getBoundingClientRect();
      return {
        lineTops,
        wordLines,
        inBubble: shown.left >= bubble.left - 1 && shown.right <= bubble.right + 1,
        inList: bubble.left >= edge.left - 1 && bubble.right <= edge.right + 1,
        scrolls: node.parentElement.scrollWidth > node.parentElement.clientWidth + 1,
      };
    }
    return null;
  }, text, { timeout: patience });
  const layout = await found.jsonValue();
  for (let line = 1; line < layout.lineTops.length; ++line)
    assert.ok(layout.lineTops[line] > layout.lineTops[line - 1], `line ${line + 1} starts below line ${line}`);
  assert.ok(layout.wordLines > 1, "the long word wraps inside the bubble");
  assert.ok(layout.inBubble, "the text stays inside its bubble");
  assert.ok(layout.inList, "the bubble stays inside the chat");
  assert.equal(layout.scrolls, false, "nothing of the text lies beyond the bubble's edge");
}

// Signs out through the account footer: the sign-in card comes back, and the
// local database keeps nothing of the account.
export async function signOutAndCheck(page, app, role) {
  await page.getByText("Sign out", { exact: true }).click();
  await emailField(page).waitFor();
  await screenshot(page, role, "signed-out");
  const tables = ["local_session", "synced_messages", "conversation_projection", "conversation_member_projection",
    "conversation_read_state", "current_user_projection", "notification_projection", "store_projection",
    "pending_store_projection", "bill_projection", "store_group_projection", "sub_order_projection",
    "supplier_product_projection"];
  const query = tables.map((table) => `SELECT '${table}', count(*) FROM ${table};`).join(" ") +
    " SELECT 'cursor', last_inbox_id FROM message_sync_progress;";
  const { stdout } = await promisify(execFile)("sqlite3", ["-readonly", app.database, query]);
  const counts = Object.fromEntries(stdout.trim().split("\n").map((line) => {
    const [name, count] = line.split("|");
    return [name, Number(count)];
  }));
  assert.deepEqual(counts, Object.fromEntries([...tables, "cursor"].map((name) => [name, 0])),
    "the local database holds nothing of the account");
}

// One journey's processes, started before its tests and stopped after them.
export async function startJourney(role, options = {}) {
  const service = await startService(role, options);
  let app;
  let browser;
  try {
    app = await startApp(service);
    browser = await launchBrowser();
  } catch (error) {
    await app?.stop().catch(() => {});
    await service.stop().catch(() => {});
    throw error;
  }
  return {
    service,
    app,
    browser,
    async stop() {
      await browser.close().catch(() => {});
      const stopped = await Promise.allSettled([app.stop(), service.stop()]);
      for (const result of stopped) if (result.status === "rejected") throw result.reason;
    },
  };
}

// A journey file's processes and page: started before its tests, which run
// in order on the one page as one user's session, and stopped after them,
// whatever happens. `bind` receives { run, world, page } once they exist.
export function journeySession(role, bind, options = {}) {
  let run;
  let page;
  before(async () => {
    run = await startJourney(role, options);
    page = await openApp(run.browser, run.app);
    bind({ run, world: run.service.summary, page });
  });
  after(async () => {
    try {
      await closePage(page);
    } finally {
      await run?.stop();
    }
  });
}
