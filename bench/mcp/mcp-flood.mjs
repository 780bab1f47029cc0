// What a local process that misbehaves costs the agents and the program,
// against storvane_mcp_test_server (the server over a prepared database and
// the loopback test service, whose store 42 has its order conversation and
// store 43 none):
//   - batch: one POST of a batch of <batch> tools/list requests on a session
//     of 2025-03-26; the program's RssAnon before, at its peak while the
//     answer comes, and 3 s after;
//   - flood: <connections> connections that keep calls waiting for a
//     synchronisation pass (upload_order for store 43), four pipelined on
//     each, for <seconds>; meanwhile an agent connected before (the SDK
//     client) calls upload_order for store 42 one call after the other, and
//     a fresh agent connects and lists the tools every second;
//   - sessions: <sessions> initializes one after the other; how many the
//     program still knows (is the first one still there), and its RssAnon.
//
//   node mcp-flood.mjs <storvane_mcp_test_server> [--batch=80000] [--connections=300] [--seconds=20]
//                      [--sessions=2000]
import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const args = process.argv.slice(2);
const serverBinary = args.find((arg) => !arg.startsWith("--"));
const option = (name, fallback) => {
  const given = args.find((arg) => arg.startsWith(`--${name}=`));
  return given ? Number(given.slice(name.length + 3)) : fallback;
};
const batchSize = option("batch", 80_000);
const floodConnections = option("connections", 300);
const floodSeconds = option("seconds", 20);
const sessionCount = option("sessions", 2_000);
if (!serverBinary) {
  console.error("usage: node mcp-flood.mjs <storvane_mcp_test_server> [--batch=N] [--connections=N] [--seconds=N] [--sessions=N]");
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function order(storeId) {
  return {
    store_id: storeId,
    message_id: randomUUID(),
    definition: {
      external_order_id: "A-1001", placed_at: "2024-05-01T10:00:00Z", buyer_email: null,
      ship_to: {
        recipient_name: "Ada Byron", line1: "1 Loop Road", city: "Leeds", state_or_region: "West Yorkshire",
        postal_code: "LS1 1AA", country_code: "GB",
      },
      lines: [{ sku: "MUG-1", name: "Mug", quantity: 2, unit_price_minor: 1250 }],
      shipping_minor: 500, tax_minor: 0, discount_minor: 0, total_minor: 3000,
    },
  };
}

// ---- The program -------------------------------------------------------------

const server = spawn(serverBinary, [], { stdio: ["ignore", "pipe", "inherit"] });
const serverExit = once(server, "exit");
const lines = createInterface({ input: server.stdout })[Symbol.asyncIterator]();
const endpoint = new URL((await withTimeout(lines.next(), 30_000, "the server's start")).value);
// The commands it prints at its stop are not needed here.
(async () => {
  for await (const line of lines) void line;
})();
const host = `${endpoint.hostname}:${endpoint.port}`;

function rssAnonKiB() {
  const status = readFileSync(`/proc/${server.pid}/status`, "utf8");
  return Number(/RssAnon:\s+(\d+) kB/.exec(status)[1]);
}
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

const keepAlive = new http.Agent({ keepAlive: true, maxSockets: 1 });

// One POST; the status, the session id and the body's length.
function post(body, session, version = "2025-11-25") {
  return new Promise((resolve, reject) => {
    const headers = {
      host, "content-type": "application/json", accept: "application/json, text/event-stream",
      "mcp-protocol-version": version,
    };
    if (session) headers["mcp-session-id"] = session;
    const request = http.request(endpoint, { method: "POST", headers, agent: keepAlive }, (response) => {
      let bytes = 0;
      response.on("data", (chunk) => { bytes += chunk.length; });
      response.on("end", () => resolve({
        status: response.statusCode, session: response.headers["mcp-session-id"], bytes,
      }));
      response.on("error", reject);
    });
    request.setTimeout(60_000, () => request.destroy(new Error("no answer within 60 s")));
    request.on("error", reject);
    request.end(body);
  });
}

const initialize = (version) => JSON.stringify({
  jsonrpc: "2.0", id: 1, method: "initialize",
  params: { protocolVersion: version, capabilities: {}, clientInfo: { name: "flood", version: "1" } },
});

// ---- batch -------------------------------------------------------------------

async function batch() {
  const opened = await post(initialize("2025-03-26"), undefined, "2025-03-26");
  const requests = [];
  for (let k = 0; k < batchSize; ++k) requests.push(`{"jsonrpc":"2.0","id":${k + 2},"method":"tools/list"}`);
  const body = `[${requests.join(",")}]`;
  const before = rssAnonKiB();
  let peak = before;
  const sampler = setInterval(() => { peak = Math.max(peak, rssAnonKiB()); }, 20);
  const answered = await post(body, opened.session, "2025-03-26");
  clearInterval(sampler);
  peak = Math.max(peak, rssAnonKiB());
  await sleep(3_000);
  console.log(`batch of ${batchSize} tools/list (${mib(body.length / 1024)}): status ${answered.status}, ` +
    `${mib(answered.bytes / 1024)} of answer; RssAnon ${mib(before)} before, ${mib(peak)} at the peak, ` +
    `${mib(rssAnonKiB())} 3 s after`);
}

// ---- flood -------------------------------------------------------------------

async function flood() {
  // The agent, connected before the flood starts.
  const agent = new Client({ name: "agent", version: "1" });
  await withTimeout(agent.connect(new StreamableHTTPClientTransport(endpoint)), 15_000, "the agent's connect");
  // The flood's sessions, sixteen connections to each (its places).
  const floodSessions = [];
  for (let k = 0; k < Math.ceil(floodConnections / 16); ++k) floodSessions.push((await post(initialize("2025-11-25"))).session);

  const deadline = Date.now() + floodSeconds * 1000;
  let floodAnswers = 0;
  const sockets = new Set();
  const floodOne = (k) => {
    if (Date.now() >= deadline) return;
    const body = JSON.stringify({
      jsonrpc: "2.0", id: 1, method: "tools/call", params: { name: "upload_order", arguments: order(43) },
    });
    const request = `POST ${endpoint.pathname} HTTP/1.1\r\nHost: ${host}\r\nContent-Type: application/json\r\n` +
      `Accept: application/json, text/event-stream\r\nMcp-Session-Id: ${floodSessions[k % floodSessions.length]}\r\n` +
      `Mcp-Protocol-Version: 2025-11-25\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
    const socket = net.connect(Number(endpoint.port), endpoint.hostname);
    sockets.add(socket);
    socket.on("connect", () => socket.write(request.repeat(4)));
    socket.on("data", (chunk) => {
      const answers = chunk.toString("latin1").split("HTTP/1.1 ").length - 1;
      floodAnswers += answers;
      if (answers && Date.now() < deadline) socket.write(request.repeat(answers));
    });
    socket.on("error", () => {});
    socket.on("close", () => {
      sockets.delete(socket);
      setTimeout(() => floodOne(k), 10);
    });
  };
  for (let k = 0; k < floodConnections; ++k) floodOne(k);
  await sleep(1_000);

  const calls = { ok: 0, failed: 0 };
  const probes = { ok: 0, failed: 0 };
  const calling = (async () => {
    while (Date.now() < deadline) {
      try {
        await withTimeout(agent.callTool({ name: "upload_order", arguments: order(42) }), 10_000, "a call");
        ++calls.ok;
      } catch (error) {
        if (++calls.failed <= 3) calls.first = [...(calls.first ?? []), `${error} ${error?.cause?.code ?? ""} ${error?.cause?.message ?? ""}`.slice(0, 160)];
      }
    }
  })();
  const probing = (async () => {
    while (Date.now() < deadline) {
      const started = Date.now();
      const fresh = new Client({ name: "probe", version: "1" });
      try {
        await withTimeout(fresh.connect(new StreamableHTTPClientTransport(endpoint)), 5_000, "a probe's connect");
        await withTimeout(fresh.listTools(), 5_000, "a probe's list");
        ++probes.ok;
      } catch (error) {
        if (++probes.failed <= 3) probes.first = [...(probes.first ?? []), `${error} ${error?.cause?.code ?? ""} ${error?.cause?.message ?? ""}`.slice(0, 160)];
      }
      await fresh.close().catch(() => {});
      await sleep(Math.max(0, 1_000 - (Date.now() - started)));
    }
  })();
  await Promise.all([calling, probing]);
  for (const socket of sockets) socket.destroy();
  await agent.close();
  console.log(`flood of ${floodConnections} connections for ${floodSeconds} s (${floodAnswers} flood answers): ` +
    `the connected agent's calls ${calls.ok} ok, ${calls.failed} failed; fresh agents ${probes.ok} in, ` +
    `${probes.failed} kept out; RssAnon ${mib(rssAnonKiB())}`);
  for (const [who, failures] of [["the agent", calls.first], ["fresh agents", probes.first]])
    for (const failure of failures ?? []) console.log(`  ${who}: ${failure}`);
}

// ---- sessions ----------------------------------------------------------------

async function sessions() {
  const before = rssAnonKiB();
  const ids = [];
  for (let k = 0; k < sessionCount; ++k) ids.push((await post(initialize("2025-11-25"))).session);
  let known = 0;
  for (const id of ids) {
    const ping = await post(JSON.stringify({ jsonrpc: "2.0", id: 2, method: "ping" }), id);
    if (ping.status === 200) ++known;
  }
  console.log(`${sessionCount} sessions opened: ${known} still known, the first ${known === sessionCount ? "kept" : "closed"}; ` +
    `RssAnon ${mib(before)} before, ${mib(rssAnonKiB())} after`);
}

try {
  await batch();
  await flood();
  await sessions();
} finally {
  keepAlive.destroy();
  server.kill("SIGTERM");
  await withTimeout(serverExit, 30_000, "the server's stop").catch(() => server.kill("SIGKILL"));
}
