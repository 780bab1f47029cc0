// The local agent server's protocol path against a minimal server on the
// official MCP TypeScript SDK (sdk-server.mjs), each in its own process and
// driven alternately by the same client in one run:
//   - tools/call round trips, one after the other, on one session over one
//     kept-alive connection;
//   - tools/call round trips of 32 sessions at once;
//   - whole sessions one after the other: initialize (with its
//     notifications/initialized), tools/list, tools/call, DELETE.
// The program's side answers upload_order without doing the tool's work
// (mcp_bench_server), as the SDK's handler does no I/O. Prints operations per
// second for each server and their ratio, and whether the program's server
// does at least twice the SDK's on every row (the median of the ratios of
// rounds in which the two were measured one right after the other).
//
//   node mcp-bench.mjs <mcp_bench_server> [--smoke] [--seconds=<per measurement>] [--rounds=<n>]
//
// --smoke: a short run that proves the benchmark works (as ctest runs it);
// its figures mean little. It fails only when a server gives a wrong answer.
import { spawn } from "node:child_process";
import { once } from "node:events";
import http from "node:http";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";

const args = process.argv.slice(2);
const serverBinary = args.find((arg) => !arg.startsWith("--"));
const option = (name, fallback) => {
  const given = args.find((arg) => arg.startsWith(`--${name}=`));
  return given ? Number(given.slice(name.length + 3)) : fallback;
};
const smoke = args.includes("--smoke");
const seconds = option("seconds", smoke ? 0.2 : 1);
const rounds = option("rounds", smoke ? 1 : 9);
const concurrentSessions = 32;
const protocolVersion = "2025-11-25";

if (!serverBinary) {
  console.error("usage: node mcp-bench.mjs <mcp_bench_server> [--smoke] [--seconds=N] [--rounds=N]");
  process.exit(2);
}

const uploadArguments = {
  store_id: 42,
  message_id: "0190a4c1-2222-7000-8000-00000000abcd",
  definition: {
    external_order_id: "A-1001",
    placed_at: "2024-05-01T10:00:00Z",
    buyer_email: null,
    ship_to: {
      recipient_name: "Ada Byron", line1: "1 Loop Road", city: "Leeds", state_or_region: "West Yorkshire",
      postal_code: "LS1 1AA", country_code: "GB",
    },
    lines: [{ sku: "MUG-1", name: "Mug", quantity: 2, unit_price_minor: 1250 }],
    shipping_minor: 500, tax_minor: 0, discount_minor: 0, total_minor: 3000,
  },
};
const expectedText = "Order A-1001 was accepted for store 42.";

// ---- The servers -------------------------------------------------------------

async function startServer(name, command, commandArgs) {
  const child = spawn(command, commandArgs, { stdio: ["ignore", "pipe", "inherit"] });
  const exited = once(child, "exit");
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const first = await Promise.race([
    lines.next(),
    exited.then(([code]) => {
      throw new Error(`${name} ended before it served (exit ${code})`);
    }),
  ]);
  return { name, url: new URL(first.value), child, exited };
}

async function stopServer(server) {
  if (server.child.exitCode === null && server.child.signalCode === null) server.child.kill("SIGTERM");
  await server.exited;
}

// ---- The client: plain HTTP/1.1 with the headers the SDK's client sends -------

function exchange(agent, url, method, headers, body) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, agent, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () =>
        resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks).toString("utf8") }));
      response.on("error", reject);
    });
    request.on("error", reject);
    request.end(body);
  });
}

// The JSON-RPC answer of a reply: a JSON body, or the event stream's data
// lines (an empty priming event aside).
function answerOf(reply) {
  if (reply.status !== 200) throw new Error(`HTTP ${reply.status}: ${reply.body}`);
  if ((reply.headers["content-type"] ?? "").startsWith("application/json")) return JSON.parse(reply.body);
  for (const event of reply.body.split("\n\n")) {
    const data = event
      .split("\n")
      .filter((line) => line.startsWith("data:"))
      .map((line) => line.slice(5).trimStart())
      .join("\n");
    if (data) return JSON.parse(data);
  }
  throw new Error(`no answer in the event stream: ${reply.body}`);
}

class Session {
  constructor(url, agent) {
    this.url = url;
    this.agent = agent;
    this.nextId = 1;
  }

  headers(extra = {}) {
    const headers = { "content-type": "application/json", accept: "application/json, text/event-stream", ...extra };
    if (this.id) {
      headers["mcp-session-id"] = this.id;
      headers["mcp-protocol-version"] = protocolVersion;
    }
    return headers;
  }

  async request(method, params) {
    const id = this.nextId++;
    const reply = await exchange(this.agent, this.url, "POST", this.headers(),
      JSON.stringify({ jsonrpc: "2.0", id, method, params }));
    const answer = answerOf(reply);
    if (answer.id !== id || answer.error) throw new Error(`${method}: ${JSON.stringify(answer)}`);
    return { answer: answer.result, reply };
  }

  async open() {
    const { answer, reply } = await this.request("initialize", {
      protocolVersion, capabilities: {}, clientInfo: { name: "storvane-bench", version: "1.0.0" },
    });
    if (answer.protocolVersion !== protocolVersion) throw new Error(`negotiated ${answer.protocolVersion}`);
    this.id = reply.headers["mcp-session-id"];
    if (!this.id) throw new Error("initialize gave no session");
    const started = await exchange(this.agent, this.url, "POST", this.headers(),
      JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }));
    if (started.status !== 202) throw new Error(`notifications/initialized: HTTP ${started.status}`);
  }

  async list() {
    const { answer } = await this.request("tools/list", {});
    if (answer.tools?.[0]?.name !== "upload_order") throw new Error(`tools/list: ${JSON.stringify(answer)}`);
  }

  async call() {
    const { answer } = await this.request("tools/call", { name: "upload_order", arguments: uploadArguments });
    if (answer.content?.[0]?.text !== expectedText) throw new Error(`tools/call: ${JSON.stringify(answer)}`);
  }

  async close() {
    const reply = await exchange(this.agent, this.url, "DELETE", this.headers());
    if (reply.status !== 200) throw new Error(`DELETE: HTTP ${reply.status}`);
  }
}

// ---- The rows ------------------------------------------------------------------

// Runs `operation` in `workers` loops for the measurement's time; operations
// per second.
async function measure(workers, operation, duration) {
  let done = 0;
  const start = process.hrtime.bigint();
  const end = start + BigInt(Math.round(duration * 1e9));
  await Promise.all(
    Array.from({ length: workers }, async (_, worker) => {
      while (process.hrtime.bigint() < end) {
        await operation(worker);
        ++done;
      }
    }),
  );
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  return done / elapsed;
}

const rows = [
  {
    name: "tools/call, one session, keep-alive",
    async run(url, duration) {
      const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
      const session = new Session(url, agent);
      await session.open();
      const rate = await measure(1, () => session.call(), duration);
      await session.close();
      agent.destroy();
      return rate;
    },
  },
  {
    name: `tools/call, ${concurrentSessions} sessions at once`,
    async run(url, duration) {
      const agent = new http.Agent({ keepAlive: true, maxSockets: concurrentSessions });
      const sessions = Array.from({ length: concurrentSessions }, () => new Session(url, agent));
      await Promise.all(sessions.map((session) => session.open()));
      const rate = await measure(concurrentSessions, (worker) => sessions[worker].call(), duration);
      await Promise.all(sessions.map((session) => session.close()));
      agent.destroy();
      return rate;
    },
  },
  {
    name: "initialize, list, call, close",
    async run(url, duration) {
      const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
      const rate = await measure(1, async () => {
        const session = new Session(url, agent);
        await session.open();
        await session.list();
        await session.call();
        await session.close();
      }, duration);
      agent.destroy();
      return rate;
    },
  },
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const here = fileURLToPath(new URL(".", import.meta.url));
const servers = [];
let failed = false;
try {
  servers.push(await startServer("SDK", process.execPath, [`${here}sdk-server.mjs`]));
  servers.push(await startServer("storvane", serverBinary, []));
  const [sdk, storvane] = servers;

  console.log(`${seconds} s per measurement, ${rounds} round(s) of the two servers one after the other; medians`);
  console.log(`${"row".padEnd(40)} ${"SDK/s".padStart(10)} ${"storvane/s".padStart(11)} ${"ratio".padStart(7)}`);
  let goalMet = true;
  for (const row of rows) {
    // A short first pass warms both sides (the SDK's JIT above all).
    for (const server of servers) await row.run(server.url, Math.min(seconds, 0.5));
    // The ratio of each round's pair, measured back to back, and their
    // median: the machine's load changes less within a pair than over the
    // whole run.
    const rates = new Map(servers.map((server) => [server, []]));
    const ratios = [];
    for (let round = 0; round < rounds; ++round) {
      const order = round % 2 ? [storvane, sdk] : [sdk, storvane];
      for (const server of order) rates.get(server).push(await row.run(server.url, seconds));
      ratios.push(rates.get(storvane).at(-1) / rates.get(sdk).at(-1));
    }
    const sdkRate = median(rates.get(sdk));
    const storvaneRate = median(rates.get(storvane));
    const ratio = median(ratios);
    goalMet &&= ratio >= 2;
    console.log(
      `${row.name.padEnd(40)} ${sdkRate.toFixed(0).padStart(10)} ${storvaneRate.toFixed(0).padStart(11)} ` +
        `${ratio.toFixed(2).padStart(6)}x`,
    );
  }
  console.log(`goal, at least 2x the SDK's server on every row: ${goalMet ? "met" : "NOT met"}`);
} catch (error) {
  console.error(error);
  failed = true;
} finally {
  for (const server of servers) await stopServer(server);
  for (const server of servers) {
    if (server.child.exitCode !== 0 && server.child.signalCode !== "SIGTERM") {
      console.error(`${server.name} ended with ${server.child.exitCode ?? server.child.signalCode}`);
      failed = true;
    }
  }
}
process.exit(failed ? 1 : 0);
