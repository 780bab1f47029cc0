// The page script in a real browser: Debian's Chromium, driven by
// playwright-core, against the browser host (ui/tests/browser) serving the
// demonstration tree. The host and the browser are started here and stopped
// at the end, whatever happens.
//
//   STORVANE_BROWSER_HOST=<storvane_browser_host> STORVANE_ASSETS=<dir of app.css> node --test browser.test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import http from "node:http";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const hostBinary = process.env.STORVANE_BROWSER_HOST;
const assets = process.env.STORVANE_ASSETS;
const moss = "rgb(53, 83, 63)"; // --color-moss of frontend/assets/app.css

let host;
let hostExit;
let address;
let browser;

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

before(async () => {
  assert.ok(hostBinary && assets, "STORVANE_BROWSER_HOST and STORVANE_ASSETS name the host and the stylesheet's folder");
  host = spawn(hostBinary, [assets], { stdio: ["ignore", "pipe", "inherit"] });
  hostExit = once(host, "exit");
  const lines = createInterface({ input: host.stdout });
  const [line] = await withTimeout(once(lines, "line"), 30_000, "the browser host's start");
  address = new URL(line);
  assert.equal(address.hostname, "127.0.0.1");
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    timeout: 60_000,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close().catch(() => {});
  if (host && host.exitCode === null && host.signalCode === null) {
    host.kill("SIGTERM");
    const [code] = await withTimeout(hostExit, 15_000, "the browser host's stop").catch((error) => {
      host.kill("SIGKILL");
      throw error;
    });
    assert.equal(code, 0, "the browser host ends cleanly (and, in a sanitizer build, without leaks)");
  }
});

// Whether the element lies wholly inside its scrolling list's box.
async function assertInView(locator) {
  const inside = await locator.evaluate((element) => {
    const list = element.closest("[data-follow-end]").getBoundingClientRect();
    const box = element.getBoundingClientRect();
    return box.top >= list.top - 1 && box.bottom <= list.bottom + 1;
  });
  assert.ok(inside, "the line is in view");
}

// A fresh page of the demonstration tree; fails the test on any script error.
async function openDemo(t) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  t.after(async () => {
    await page.close();
    assert.deepEqual(problems, [], "the page reports no error");
  });
  await page.goto(address.href);
  await page.getByRole("button", { name: "Count: 0" }).waitFor({ timeout: 15_000 });
  return page;
}

test("a click reaches its handler and the page shows the new render", async (t) => {
  const page = await openDemo(t);
  for (const expected of ["Count: 1", "Count: 2", "Count: 3"]) {
    await page.getByRole("button", { name: /^Count: / }).click();
    await page.getByRole("button", { name: expected }).waitFor({ timeout: 5_000 });
  }
});

test("a controlled input reports what is typed and shows what the program sets", async (t) => {
  const page = await openDemo(t);
  const field = page.locator("#demo-name");
  await field.pressSequentially("Ada");
  await page.locator("#demo-greeting", { hasText: "Hello, Ada" }).waitFor({ timeout: 5_000 });
  await field.pressSequentially(" Lovelace");
  await page.locator("#demo-greeting", { hasText: "Hello, Ada Lovelace" }).waitFor({ timeout: 5_000 });
  assert.equal(await field.inputValue(), "Ada Lovelace", "the program's renders never undo typing");

  // A value the program sets replaces what was typed.
  await page.getByRole("button", { name: "Clear" }).click();
  await page.locator("#demo-greeting", { hasText: "Nobody yet" }).waitFor({ timeout: 5_000 });
  assert.equal(await field.inputValue(), "");
});

test("native validation refuses a form before the program hears of it", async (t) => {
  const page = await openDemo(t);
  await page.evaluate(() => {
    window.submits = [];
    window.addEventListener("submit", (event) => window.submits.push(event.defaultPrevented));
  });
  const send = page.getByRole("button", { name: "Send" });
  const email = page.locator("#demo-email");

  await send.click();
  assert.notEqual(await email.evaluate((field) => field.validationMessage), "", "the empty required field is refused");
  await email.fill("not an address");
  await send.click();
  assert.equal(await email.evaluate((field) => field.validity.valid), false);
  assert.deepEqual(await page.evaluate(() => window.submits), [], "no submit event while the form is invalid");
  assert.equal(await page.locator("#demo-sent").textContent(), "Not sent yet");

  await email.fill("ada@example.com");
  await page.locator("#demo-remember").check();
  await send.click();
  await page.locator("#demo-sent", { hasText: "Sent: ada@example.com (remembered)" }).waitFor({ timeout: 5_000 });
  assert.deepEqual(await page.evaluate(() => window.submits), [true], "the default action was prevented on the spot");
  assert.equal(page.url(), address.href, "the page stays");
});

test("a service string that looks like markup is shown as text", async (t) => {
  const page = await openDemo(t);
  const text = page.locator("#demo-service-text");
  assert.equal(await text.textContent(), '<img src=x onerror="window.injected=1"><b>bold</b> & <i>more</i>');
  assert.equal(await text.evaluate((element) => element.children.length), 0, "no element was made of it");
  assert.equal(await page.evaluate(() => window.injected), undefined, "nothing of it ran");
});

test("an icon is drawn as SVG in the current text colour", async (t) => {
  const page = await openDemo(t);
  const icon = page.locator("#demo-icon svg");
  const drawn = await icon.evaluate((svg) => ({
    namespaces: [svg, ...svg.children].map((node) => node.namespaceURI),
    shapes: svg.children.length,
    width: svg.getBoundingClientRect().width,
    height: svg.getBoundingClientRect().height,
    stroke: getComputedStyle(svg).stroke,
    length: [...svg.children].reduce((sum, shape) => sum + shape.getTotalLength(), 0),
  }));
  assert.ok(drawn.shapes > 0);
  assert.ok(drawn.namespaces.every((ns) => ns === "http://www.w3.org/2000/svg"), "created as SVG elements");
  assert.equal(drawn.width, 24);
  assert.equal(drawn.height, 24);
  assert.equal(drawn.stroke, moss, "stroked in the text colour the stylesheet gives it");
  assert.ok(drawn.length > 10, "its shapes have a geometry");
});

test("listener flags act while the event is dispatched", async (t) => {
  const page = await openDemo(t);
  await page.getByRole("button", { name: "Inner" }).click();
  await page.locator("#demo-card-count", { hasText: "Card clicks: 0, inner clicks: 1" }).waitFor({ timeout: 5_000 });
  await page.locator("#demo-card-count").click();
  await page.locator("#demo-card-count", { hasText: "Card clicks: 1, inner clicks: 1" }).waitFor({ timeout: 5_000 });
});

test("a list that follows its end opens there and follows while the reader stays", async (t) => {
  const page = await openDemo(t);
  const chat = page.locator("#demo-chat");
  const add = page.getByRole("button", { name: "Add line" });
  const position = () => chat.evaluate((list) => ({
    top: list.scrollTop,
    atEnd: list.scrollHeight - list.scrollTop - list.clientHeight <= 2,
    scrolls: list.scrollHeight > list.clientHeight,
  }));
  const lastLine = (n) => chat.getByText(`Line ${n}`, { exact: true });

  const opened = await position();
  assert.ok(opened.scrolls, "the list is longer than its box");
  assert.ok(opened.atEnd, "it opens at its end");
  await assertInView(lastLine(20));

  await add.click();
  await lastLine(21).waitFor({ timeout: 5_000 });
  await page.waitForFunction(() => {
    const list = document.querySelector("#demo-chat");
    return list.scrollHeight - list.scrollTop - list.clientHeight <= 2;
  }, null, { timeout: 5_000 });
  await assertInView(lastLine(21));

  // A reader who scrolled back keeps the place.
  await chat.evaluate((list) => { list.scrollTop = 0; });
  await page.waitForFunction(() => document.querySelector("#demo-chat").scrollTop === 0);
  await add.click();
  await lastLine(22).waitFor({ timeout: 5_000 });
  assert.equal((await position()).top, 0, "the place is kept");

  // Back at the end, it follows again.
  await chat.evaluate((list) => { list.scrollTop = list.scrollHeight; });
  await page.waitForFunction(() => {
    const list = document.querySelector("#demo-chat");
    return list.scrollHeight - list.scrollTop - list.clientHeight <= 2;
  });
  await add.click();
  await lastLine(23).waitFor({ timeout: 5_000 });
  await page.waitForFunction(() => {
    const list = document.querySelector("#demo-chat");
    return list.scrollHeight - list.scrollTop - list.clientHeight <= 2;
  }, null, { timeout: 5_000 });
  await assertInView(lastLine(23));
});

// The long list of the demonstration tree: its box, its drawn rows, and
// the first row whose bottom is below the box's top, with its offset.
function longList(page) {
  const box = page.locator("#demo-window");
  const drawn = () => box.locator("[aria-posinset]");
  const firstShown = () => box.evaluate((element) => {
    const top = element.getBoundingClientRect().top;
    for (const row of element.querySelectorAll("[aria-posinset]")) {
      const rect = row.getBoundingClientRect();
      if (rect.bottom > top) return { text: row.textContent, offset: Math.round(rect.top - top) };
    }
    return null;
  });
  return { box, drawn, firstShown };
}

test("a long list draws the rows near its view, and scrolled to its end its last row opens", async (t) => {
  const page = await openDemo(t);
  const { box, drawn } = longList(page);
  await box.getByRole("button", { name: "Item 0", exact: true }).waitFor();
  await page.waitForFunction(() => document.querySelectorAll("#demo-window [aria-posinset]").length < 40);
  const list = box.getByRole("list", { name: "Items" });
  assert.equal(await list.getAttribute("data-windowed"), "10000");
  assert.equal(await drawn().first().getAttribute("aria-setsize"), "10000");
  assert.equal(await box.evaluate((element) => element.scrollHeight), 10_000 * 40, "the spacers keep the height");

  await box.evaluate((element) => { element.scrollTop = element.scrollHeight; });
  const last = box.getByRole("button", { name: "Item 9999", exact: true });
  await last.waitFor({ timeout: 5_000 });
  assert.equal(await drawn().last().getAttribute("aria-posinset"), "10000");
  assert.ok(await drawn().count() < 40, "the end alone is drawn");
  await last.click();
  await page.locator("#demo-opened").getByText("Opened Item 9999").waitFor({ timeout: 5_000 });
});

test("Tab walks the long list's rows one by one, the window following the focus", async (t) => {
  const page = await openDemo(t);
  const { box } = longList(page);
  const first = box.getByRole("button", { name: "Item 0", exact: true });
  await first.waitFor();
  await first.focus();
  const focusOn = (name) => page.waitForFunction((text) => document.activeElement?.textContent === text, name,
    { timeout: 5_000 });
  for (let k = 1; k <= 30; ++k) {
    await page.keyboard.press("Tab");
    await focusOn(`Item ${k}`);
  }
  // Pressed faster than the page draws, each key still counts.
  for (let k = 0; k < 25; ++k) await page.keyboard.press("Shift+Tab");
  await focusOn("Item 5");
});

test("rows added above the view leave the rows in view where they are", async (t) => {
  const page = await openDemo(t);
  const { box, firstShown } = longList(page);
  await box.getByRole("button", { name: "Item 0", exact: true }).waitFor();
  await box.evaluate((element) => { element.scrollTop = 5_000 * 40 + 13; });
  await box.getByRole("button", { name: "Item 5000", exact: true }).waitFor({ timeout: 5_000 });
  const before = await firstShown();
  assert.equal(before.text, "Item 5000");
  for (let k = 1; k <= 3; ++k) {
    await page.getByRole("button", { name: "Add item at top" }).click();
    await page.waitForFunction((size) =>
      document.querySelector("#demo-window [data-windowed]").getAttribute("data-windowed") === size,
    String(10_000 + k));
    assert.deepEqual(await firstShown(), before, "the same row at the same place");
  }
  // At the top, new rows show.
  await box.evaluate((element) => { element.scrollTop = 0; });
  await page.getByRole("button", { name: "Add item at top" }).click();
  await box.getByRole("button", { name: "Item -4", exact: true }).waitFor({ timeout: 5_000 });
  assert.equal((await firstShown()).text, "Item -4");
});

test("the host serves nothing without its token", async () => {
  const origin = address.origin;
  const token = address.pathname.split("/")[1];
  assert.match(token, /^[0-9a-f]{64}$/);
  for (const path of ["/", "/host.js", "/app.css", "/index.html", `/${token.slice(1)}x/`, `/${token}x/app.css`,
    `/${token.slice(0, 32)}/app.css`]) {
    const response = await fetch(origin + path);
    assert.equal(response.status, 403, path);
  }
  const good = await fetch(`${origin}/${token}/app.css`);
  assert.equal(good.status, 200);
  assert.match(good.headers.get("content-type"), /^text\/css/);
  assert.equal((await fetch(`${origin}/${token}/elsewhere.html`)).status, 404);

  // The page's socket answers only the page's own origin.
  const page = await browser.newPage();
  try {
    await page.goto(`${origin}/${token}/app.css`);
    const opened = (url) => page.evaluate((target) => new Promise((resolve) => {
      const socket = new WebSocket(target);
      socket.onopen = () => { socket.close(); resolve(true); };
      socket.onerror = () => resolve(false);
    }), url);
    assert.equal(await opened(`ws://127.0.0.1:${address.port}/${token}/socket`), true);
    assert.equal(await opened(`ws://127.0.0.1:${address.port}/socket`), false);
    assert.equal(await opened(`ws://127.0.0.1:${address.port}/${"0".repeat(64)}/socket`), false);
  } finally {
    await page.close();
  }
  const upgrade = (origin) => new Promise((resolve, reject) => {
    const request = http.request({
      host: "127.0.0.1", port: address.port, path: `/${token}/socket`,
      headers: { connection: "Upgrade", upgrade: "websocket", origin, "sec-websocket-version": "13",
        "sec-websocket-key": "dGhlIHNhbXBsZSBub25jZQ==" },
    });
    request.on("upgrade", (response, socket) => { socket.destroy(); resolve(response.statusCode); });
    request.on("response", (response) => { response.resume(); resolve(response.statusCode); });
    request.on("error", reject);
    request.end();
  });
  assert.equal(await upgrade(origin), 101);
  assert.notEqual(await upgrade("http://evil.example"), 101, "a page of another site gets no socket");
});
