// The chat-completions stand-in (../chat_service.py) as the official OpenAI client sees it: the
// client's own requests pass the stand-in's checks, and its answers (whole, streamed in pieces that
// cut characters and events, slow, refused) read as the client expects them.
//   node openai_client_test.mjs PYTHON
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import OpenAI from 'openai';

// The client must be the pinned one (a stale node_modules would check another client).
const pinned = JSON.parse(readFileSync(new URL('./package.json', import.meta.url))).dependencies.openai;
const installed = JSON.parse(readFileSync(new URL('./node_modules/openai/package.json', import.meta.url))).version;
assert.equal(installed, pinned, 'node_modules is stale: run "npm ci" in tests/intelligence/openai-client');

const python = process.argv[2] ?? 'python3';
let service;
let root;

before(async () => {
  service = spawn(python, [new URL('../chat_service.py', import.meta.url).pathname], { stdio: ['pipe', 'pipe', 'inherit'] });
  root = await new Promise((resolve, reject) => {
    let seen = '';
    service.stdout.on('data', (data) => {
      seen += data;
      const match = /PORT (\d+)/.exec(seen);
      if (match) resolve(`http://127.0.0.1:${match[1]}`);
    });
    service.on('exit', () => reject(new Error('chat service ended')));
  });
});

after(() => service.stdin.end());

async function control(path, body) {
  const answer = await fetch(`${root}/_fake/${path}`, { method: body ? 'POST' : 'GET', body: body && JSON.stringify(body) });
  return answer.json();
}

const client = () => new OpenAI({ apiKey: 'sk-or-test', baseURL: `${root}/api/v1`, maxRetries: 0, timeout: 20000 });
const messages = [
  { role: 'system', content: [{ type: 'text', text: 'Du antwortest knapp.', cache_control: { type: 'ephemeral' } }] },
  { role: 'user', content: 'Worüber haben wir gesprochen?' },
];
const content = 'Über Größe, Maße und 🇩🇪 – ein Ergebnis.';

test('a whole answer', async () => {
  await control('reset', {});
  await control('script', { responses: [{ content, model: 'openai/gpt-6-luna', usage: { prompt_tokens: 12, completion_tokens: 7, total_tokens: 19, cost: 0.00042 } }] });
  const answer = await client().chat.completions.create({ model: 'anthropic/claude-x', messages, temperature: 0.2 });
  assert.equal(answer.choices[0].message.content, content);
  assert.equal(answer.model, 'openai/gpt-6-luna');
  assert.equal(answer.usage.prompt_tokens, 12);
  assert.equal(answer.usage.cost, 0.00042);
  const [logged] = await control('log');
  assert.equal(logged.accepted, true);
  assert.equal(logged.body.model, 'anthropic/claude-x');
});

test('a streamed answer cut inside characters and events', async () => {
  await control('reset', {});
  await control('script', { responses: [{ content, chunkBytes: 5 }] });
  const stream = await client().chat.completions.create({ model: 'openai/gpt-6-luna', messages, stream: true });
  let text = '';
  let usage;
  let finish;
  for await (const chunk of stream) {
    text += chunk.choices[0]?.delta?.content ?? '';
    finish = chunk.choices[0]?.finish_reason ?? finish;
    usage = chunk.usage ?? usage;
  }
  assert.equal(text, content);
  assert.equal(finish, 'stop');
  assert.ok(usage.completion_tokens > 0);
});

test('a slow answer whose second half waits', async () => {
  await control('reset', {});
  await control('script', { responses: [{ content, splitAt: [40], hold: 'between' }] });
  const pending = client().chat.completions.create({ model: 'openai/gpt-6-luna', messages });
  while ((await control('held')).held === 0) await new Promise((r) => setTimeout(r, 20));
  await control('release', {});
  assert.equal((await pending).choices[0].message.content, content);
});

test('refusals arrive as the client\'s errors', async () => {
  await control('reset', {});
  await control('script', { responses: [{ status: 429, json: { error: { message: 'Rate limit exceeded', code: 429 } } }] });
  await assert.rejects(client().chat.completions.create({ model: 'm', messages }),
    (error) => error instanceof OpenAI.RateLimitError && error.status === 429 && /Rate limit exceeded/.test(error.message));

  const wrongKey = new OpenAI({ apiKey: 'sk-wrong', baseURL: `${root}/api/v1`, maxRetries: 0 });
  await assert.rejects(wrongKey.chat.completions.create({ model: 'm', messages }),
    (error) => error instanceof OpenAI.AuthenticationError && error.status === 401);

  await assert.rejects(client().chat.completions.create({ model: 'm', messages: [] }),
    (error) => error instanceof OpenAI.BadRequestError && /messages/.test(error.message));
});
