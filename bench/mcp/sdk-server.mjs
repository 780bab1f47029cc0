// The peer of the protocol benchmark: a minimal server on the official MCP
// TypeScript SDK, as its documentation builds one. McpServer with the
// Streamable HTTP transport and stateful sessions, one tool upload_order
// with the input schema of the program's tool, and a handler that answers
// without I/O. Prints the endpoint's URL on the first line of standard
// output and serves until it is killed.
//
//   node sdk-server.mjs
import { randomUUID } from "node:crypto";
import { createServer } from "node:http";
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { isInitializeRequest } from "@modelcontextprotocol/sdk/types.js";
import * as z from "zod/v4";

const text = (min, max) => z.string().min(min).max(max);
const amount = () => z.number().int().min(0);
const orderLine = z.object({
  sku: text(1, 80),
  name: text(1, 200),
  quantity: z.number().int().min(1),
  unit_price_minor: amount(),
});
const shippingAddress = z.object({
  recipient_name: text(1, 100),
  line1: text(1, 200),
  line2: z.string().max(200).nullable().optional(),
  city: text(1, 100),
  state_or_region: text(1, 100),
  postal_code: text(1, 20),
  country_code: text(2, 2),
});
const orderDefinition = z.object({
  external_order_id: text(1, 128),
  placed_at: z.iso.datetime({ offset: true }),
  buyer_email: z.email().max(254).nullable().optional(),
  ship_to: shippingAddress,
  lines: z.array(orderLine).min(1).max(200),
  shipping_minor: amount(),
  tax_minor: amount(),
  discount_minor: amount(),
  total_minor: amount(),
  note: z.string().max(1000).nullable().optional(),
});

function newServer() {
  const server = new McpServer({ name: "sdk-merchant", version: "0.1.0" });
  server.registerTool(
    "upload_order",
    {
      description: "Upload an order into an active merchant store.",
      inputSchema: {
        store_id: z.number().int().describe("The active Storvane store receiving this order."),
        message_id: z.string().describe("A UUID used to make retries idempotent."),
        definition: orderDefinition.describe("Complete authoritative order data."),
      },
    },
    async ({ store_id, definition }) => ({
      content: [{ type: "text", text: `Order ${definition.external_order_id} was accepted for store ${store_id}.` }],
      isError: false,
    }),
  );
  return server;
}

const transports = new Map();

async function readBody(request) {
  const chunks = [];
  for await (const chunk of request) chunks.push(chunk);
  return chunks.length ? JSON.parse(Buffer.concat(chunks).toString("utf8")) : undefined;
}

const http = createServer(async (request, response) => {
  try {
    if (new URL(request.url, "http://localhost").pathname !== "/mcp") {
      response.writeHead(404).end();
      return;
    }
    const body = request.method === "POST" ? await readBody(request) : undefined;
    const sessionId = request.headers["mcp-session-id"];
    let transport = sessionId ? transports.get(sessionId) : undefined;
    if (!transport) {
      if (sessionId || request.method !== "POST" || !isInitializeRequest(body)) {
        response.writeHead(sessionId ? 404 : 400, { "content-type": "application/json" });
        response.end(JSON.stringify({ jsonrpc: "2.0", error: { code: -32000, message: "No valid session" }, id: null }));
        return;
      }
      transport = new StreamableHTTPServerTransport({
        sessionIdGenerator: () => randomUUID(),
        onsessioninitialized: (id) => transports.set(id, transport),
      });
      transport.onclose = () => {
        if (transport.sessionId) transports.delete(transport.sessionId);
      };
      await newServer().connect(transport);
    }
    await transport.handleRequest(request, response, body);
  } catch (error) {
    if (!response.headersSent) response.writeHead(500);
    response.end(String(error));
  }
});

http.listen(0, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${http.address().port}/mcp`);
});
