// The web side of remote access: a pair code redeemed at the relay stand-in, then the official MCP
// SDK client over Streamable HTTP calls the six tools through the relay into the application.
//   node remote_sdk_test.mjs PORT CODE SHARED_ID OTHER_ID
// Prints READY and waits for a line "unshared" on standard input before its last checks.
import assert from 'node:assert/strict';
import { createInterface } from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { CallToolResultSchema } from '@modelcontextprotocol/sdk/types.js';

const [port, code, shared, other] = process.argv.slice(2);
const base = `http://127.0.0.1:${port}`;
const redeem = (c) => fetch(`${base}/web/redeem`, { method: 'POST', body: JSON.stringify({ code: c, name: 'Gemini' }) });

assert.equal((await redeem('WRONG')).status, 400);
const redeemed = await redeem(code);
assert.equal(redeemed.status, 200);
const { token } = await redeemed.json();
assert.equal((await redeem(code)).status, 400, 'a pair code works once');

const transport = new StreamableHTTPClientTransport(new URL(`${base}/mcp`), {
  requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: 'veskara-remote-test', version: '1.0.0' });
await client.connect(transport);
assert.deepEqual(client.getServerVersion(), { name: 'veskara', version: '1.0' });

const call = (name, args = {}) => client.callTool({ name, arguments: args }, CallToolResultSchema);
const json = async (name, args) => {
  const result = await call(name, args);
  assert.equal(result.isError, undefined, `${name}: ${JSON.stringify(result)}`);
  return JSON.parse(result.content[0].text);
};

const tools = (await client.listTools()).tools.map((t) => t.name);
assert.deepEqual(tools, ['list_meetings', 'search_meetings', 'get_meeting', 'get_transcript', 'list_tasks', 'list_contacts']);
assert.deepEqual((await json('list_meetings')).map((m) => m.id), [shared]);
assert.equal((await json('get_meeting', { id: shared })).id, shared);
await json('get_transcript', { id: shared });
await json('search_meetings', { query: 'Projektplanung' });
await json('list_tasks');
await json('list_contacts');
assert.equal((await call('get_meeting', { id: other })).isError, true, 'an unshared meeting stays hidden');
assert.equal((await call('get_transcript', { id: other })).isError, true);

console.log('READY');
const lines = createInterface({ input: process.stdin });
for await (const line of lines) if (line === 'unshared') break;
assert.deepEqual(await json('list_meetings'), []);
assert.equal((await call('get_meeting', { id: shared })).isError, true, 'an unshare holds from the next call');
await client.close();
console.log('DONE');
process.exit(0);
