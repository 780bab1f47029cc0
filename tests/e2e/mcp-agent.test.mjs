// The local agent server with a real agent: the official MCP TypeScript SDK
// as the client, against storvane_mcp_test_server (the server over a
// prepared database and the loopback test service). The server is started
// here and stopped at the end, whatever happens; at its stop it reports the
// commands the service received.
//
//   STORVANE_MCP_TEST_SERVER=<storvane_mcp_test_server> node --test mcp-agent.test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const serverBinary = process.env.STORVANE_MCP_TEST_SERVER;
const messageId = "0190A4C1-2222-7000-8000-00000000ABCD";

let server;
let serverExit;
let lines;
let endpoint;

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function order(overrides = {}) {
  return {
    store_id: 42,
    message_id: messageId,
    definition: {
      external_order_id: "A-1001",
      placed_at: "2024-05-01T12:00:00+02:00",
      buyer_email: "ada@shop.example",
      ship_to: {
        recipient_name: "Ada Byron", line1: "1 Loop Road", line2: null, city: "Leeds",
        state_or_region: "West Yorkshire", postal_code: "LS1 1AA", country_code: "GB",
      },
      lines: [{ sku: "MUG-1", name: "Mug", quantity: 2, unit_price_minor: 1250 }],
      shipping_minor: 500, tax_minor: 0, discount_minor: 0, total_minor: 3000, note: null,
    },
    ...overrides,
  };
}

async function connect(t) {
  const client = new Client({ name: "storvane-e2e-agent", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(endpoint);
  await withTimeout(client.connect(transport), 15_000, "connecting");
  t.after(async () => {
    await transport.terminateSession().catch(() => {});
    await client.close();
  });
  return client;
}

before(async () => {
  assert.ok(serverBinary, "STORVANE_MCP_TEST_SERVER names the test server");
  server = spawn(serverBinary, [], { stdio: ["ignore", "pipe", "inherit"] });
  serverExit = once(server, "exit");
  lines = createInterface({ input: server.stdout })[Symbol.asyncIterator]();
  const first = await withTimeout(lines.next(), 30_000, "the server's start");
  endpoint = new URL(first.value);
  assert.equal(endpoint.hostname, "127.0.0.1");
});

after(async () => {
  if (server && server.exitCode === null && server.signalCode === null) {
    server.kill("SIGTERM");
    const [code] = await withTimeout(serverExit, 15_000, "the server's stop").catch((error) => {
      server.kill("SIGKILL");
      throw error;
    });
    assert.equal(code, 0, "the server ends cleanly");
  }
});

test("an agent connects, finds upload_order and uploads an order", async (t) => {
  const client = await connect(t);
  assert.equal(client.getServerVersion().name, "storvane-merchant");
  assert.equal(client.getServerVersion().title, "Storvane Merchant");
  assert.match(client.getInstructions(), /^Use upload_order for orders/);
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), ["upload_order"]);
  assert.deepEqual(tools[0].inputSchema.required, ["store_id", "message_id", "definition"]);
  assert.equal(tools[0].inputSchema.$schema, "https://json-schema.org/draft/2020-12/schema");

  const result = await client.callTool({ name: "upload_order", arguments: order() });
  assert.deepEqual(result, {
    content: [{ type: "text", text: "Order A-1001 was accepted for store 42." }],
    isError: false,
  });
});

test("refused arguments come back as JSON-RPC errors with their texts", async (t) => {
  const client = await connect(t);
  const refusals = [
    [order({ store_id: 0 }), "store_id must be a positive integer."],
    [order({ store_id: "42" }), 'failed to deserialize parameters: invalid type: string "42", expected i64'],
    [order({ message_id: "retry-1" }), "message_id must be a valid UUID."],
    [order({ store_id: 43 }), "The store is not active or its order conversation is not available."],
  ];
  for (const [args, text] of refusals) {
    await assert.rejects(client.callTool({ name: "upload_order", arguments: args }), (error) => {
      assert.ok(error instanceof McpError, String(error));
      assert.equal(error.code, -32602);
      assert.equal(error.message, `MCP error -32602: ${text}`);
      return true;
    });
  }
});

// The SDK's transport on its own: its Client always asks for the latest
// version, while a client of 2025-03-26 may post batches.
test("a session of 2025-03-26 takes a batch and answers each of its requests", async (t) => {
  const transport = new StreamableHTTPClientTransport(endpoint);
  const received = [];
  let wake = () => {};
  transport.onmessage = (message) => {
    received.push(message);
    wake();
  };
  const take = async (count, what) => {
    const arrived = (async () => {
      while (received.length < count) await new Promise((resolve) => { wake = resolve; });
    })();
    await withTimeout(arrived, 15_000, what);
    return received.splice(0, count);
  };
  await transport.start();
  t.after(async () => {
    await transport.terminateSession().catch(() => {});
    await transport.close();
  });

  await transport.send({
    jsonrpc: "2.0", id: 1, method: "initialize",
    params: { protocolVersion: "2025-03-26", capabilities: {}, clientInfo: { name: "batching-agent", version: "1.0.0" } },
  });
  const [initialized] = await take(1, "initialize");
  assert.equal(initialized.result.protocolVersion, "2025-03-26");
  transport.setProtocolVersion("2025-03-26");
  await transport.send({ jsonrpc: "2.0", method: "notifications/initialized" });

  await transport.send([
    { jsonrpc: "2.0", id: 2, method: "tools/list" },
    { jsonrpc: "2.0", method: "notifications/progress", params: { progressToken: "p", progress: 1 } },
    { jsonrpc: "2.0", id: 3, method: "ping" },
  ]);
  const answers = await take(2, "the batch's answers");
  assert.deepEqual(answers.map((answer) => answer.id).sort(), [2, 3]);
  const listing = answers.find((answer) => answer.id === 2);
  assert.deepEqual(listing.result.tools.map((tool) => tool.name), ["upload_order"]);
  assert.deepEqual(answers.find((answer) => answer.id === 3).result, {});

  // Notifications alone are accepted without an answer.
  await transport.send([{ jsonrpc: "2.0", method: "notifications/roots/list_changed" }]);
  assert.deepEqual(received, []);
});

test("resuming a stream that was delivered whole gets an event stream that ends", async (t) => {
  // What the server answered each resuming GET, read to its end.
  const resumes = [];
  const watching = async (url, init) => {
    const response = await fetch(url, init);
    if (init?.method === "GET") {
      const copy = response.clone();
      resumes.push(copy.text().then((body) => ({
        status: copy.status, type: copy.headers.get("content-type"), body,
      })));
    }
    return response;
  };
  const client = new Client({ name: "storvane-e2e-agent", version: "1.0.0" });
  // No second try: the resumed stream's end is the transport's last word.
  const transport = new StreamableHTTPClientTransport(endpoint, {
    fetch: watching,
    reconnectionOptions: {
      maxRetries: 0, initialReconnectionDelay: 1000, maxReconnectionDelay: 1000, reconnectionDelayGrowFactor: 1,
    },
  });
  await withTimeout(client.connect(transport), 15_000, "connecting");
  t.after(async () => {
    await transport.terminateSession().catch(() => {});
    await client.close();
  });
  const errors = [];
  let ended;
  const endedOnce = new Promise((resolve) => { ended = resolve; });
  transport.onerror = (error) => {
    errors.push(String(error));
    ended();
  };

  let lastEventId;
  await client.listTools({}, { onresumptiontoken: (id) => { lastEventId = id; } });
  assert.match(lastEventId, /^\d+\/1$/);
  const before = resumes.length;
  await withTimeout(transport.resumeStream(lastEventId), 15_000, "resuming");
  await withTimeout(endedOnce, 15_000, "the resumed stream's end");
  assert.equal(resumes.length, before + 1);
  assert.deepEqual(await withTimeout(resumes.at(-1), 15_000, "reading the resumed stream"), {
    status: 200, type: "text/event-stream", body: "retry: 3000\n\n",
  });
  assert.deepEqual(errors, ["Error: Maximum reconnection attempts (0) exceeded."]);

  // The session goes on as before.
  const { tools } = await withTimeout(client.listTools(), 15_000, "listing again");
  assert.equal(tools.length, 1);
});

test("the service received the one accepted order, under the agent's id in canonical form", async () => {
  server.kill("SIGTERM");
  const posts = [];
  for await (const line of lines) posts.push(line);
  const [code] = await withTimeout(serverExit, 15_000, "the server's stop");
  assert.equal(code, 0);
  assert.equal(posts.length, 1, posts.join("\n"));
  const [, conversation, body] = posts[0].match(/^POST (\d+) (.*)$/);
  assert.equal(conversation, "77");
  const command = JSON.parse(body);
  assert.equal(command.id, messageId.toLowerCase());
  assert.equal(command.content.type, "upload_order");
  assert.equal(command.content.data.definition.external_order_id, "A-1001");
  assert.equal(command.content.data.definition.placed_at, "2024-05-01T10:00:00Z");
});
