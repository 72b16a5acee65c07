// The official MCP TypeScript SDK client against the real larkspan-mcp, with a stand-in for the
// application's local endpoint on a loopback port.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const serverProgram = process.env.LARKSPAN_MCP;

const refusedHostOnly =
    'That action changes who is in the meeting — only the host can run it (Quick Panel, a shortcut, or Stream Deck)';

// What the application would answer, route by route. Outcomes of sends and host controls are
// recorded a moment after the request, as the application does.
function startEndpoint() {
    const results = new Map();
    const requests = [];
    const record = (id, ok, message) =>
        setTimeout(() => results.set(id, { ts: Date.now() / 1000, ok, message }), 50);

    const route = (method, url, body, headers, port) => {
        const open = ['/health', '/presets', '/actions'].includes(url) || url.startsWith('/result?id=');
        if (!open && (headers.host !== `127.0.0.1:${port}` || headers.origin || headers['sec-fetch-site'])) {
            return { error: 'Larkspan only answers its own tools on this computer, not web pages' };
        }
        const key = `${method} ${url.split('?')[0]}`;
        switch (key) {
        case 'GET /health':
            return { app: 'Larkspan', ok: true };
        case 'GET /status':
            return { live: false, platform: '', detail: 'No Zoom or Meet meeting window found' };
        case 'GET /presets':
            return [{ id: 'welcome', label: 'Welcome everyone' }, { id: 'break', label: 'Break — 5 min' }];
        case 'GET /actions':
            return [{ id: 'lock-meeting', label: 'Lock meeting' }, { id: 'mute-all', label: 'Mute everyone' }];
        case 'POST /send':
            if (typeof body.text === 'string') {
                // The application records a staged text at once, stamped to the microsecond; a
                // stamp here is to the millisecond and could fall before the server's own clock
                // reading of the request, so this one too comes a moment later.
                record('agent', true, "Staged for the host's approval (agents-must-stage is on)");
                return { accepted: true, resultId: 'agent' };
            }
            if (typeof body.presetId === 'string') {
                record(body.presetId, true, '');
                return { accepted: true, resultId: body.presetId };
            }
            return { error: 'expected {"text":…} or {"presetId":…} or {"action":…}' };
        case 'POST /do':
            if (body.action === 'admit-all') return { error: refusedHostOnly };
            record(body.action, false, 'No meeting is live');
            return { accepted: true, resultId: body.action };
        case 'POST /stage':
            return { staged: true };
        case 'GET /questions':
            return [
                { sender: 'Ana', text: 'Where are the slides?', at: '2026-03-01T18:04:05Z', answered: false },
                { sender: '', text: 'Is this recorded?', at: '2026-03-01T18:05:00Z', answered: true },
            ];
        case 'GET /vault': {
            const q = new URL(url, 'http://127.0.0.1').searchParams.get('q');
            if (q === null) {
                return { count: 2, items: [
                    { id: '1', title: 'Refund policy', kind: 'link', url: 'https://example.com/refunds', tags: 'refund, money', note: '' },
                    { id: '2', title: '', kind: 'text', text: 'Recording goes out tomorrow', tags: '', note: '' },
                ] };
            }
            if (q.trim() === 'refund / policy') {
                return { query: q.trim(), hits: [
                    { id: '1', title: 'Refund policy', kind: 'link', url: 'https://example.com/refunds', tags: 'refund, money', note: '', strong: true, score: 1.1 },
                    { id: '3', title: 'Pricing', kind: 'link', url: 'https://example.com/pricing', tags: '', note: '', strong: false, score: 0.42 },
                ] };
            }
            return { query: q.trim(), hits: [] };
        }
        case 'POST /vault':
            return { added: body.items.length, updated: 0, skipped: body.mode === 'update' ? 0 : 1, total: 12 };
        case 'GET /result': {
            const id = decodeURIComponent(url.slice('/result?id='.length));
            return results.get(id) ?? {};
        }
        default:
            return { error: 'not found' };
        }
    };

    const server = http.createServer((req, res) => {
        const chunks = [];
        req.on('data', (chunk) => chunks.push(chunk));
        req.on('end', () => {
            const text = Buffer.concat(chunks).toString('utf8');
            let body = {};
            try { body = JSON.parse(text); } catch { /* not JSON: an empty object */ }
            requests.push({ method: req.method, url: req.url, body });
            const reply = JSON.stringify(route(req.method, req.url, body ?? {}, req.headers, server.address().port));
            res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8', Connection: 'close' });
            res.end(reply);
        });
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, requests })));
}

let endpoint;
let client;
let stderr = '';

before(async () => {
    assert.ok(serverProgram, 'LARKSPAN_MCP names the server program');
    endpoint = await startEndpoint();
    const transport = new StdioClientTransport({
        command: serverProgram,
        args: [],
        env: { LARKSPAN_ENDPOINT_PORT: String(endpoint.server.address().port) },
        stderr: 'pipe',
    });
    transport.stderr?.on('data', (chunk) => { stderr += chunk.toString(); });
    client = new Client({ name: 'larkspan-peer-test', version: '1.0.0' });
    await client.connect(transport);
});

after(async () => {
    await client?.close();
    endpoint?.server.close();
    assert.equal(stderr, '', 'the server writes nothing to standard error');
});

test('initialize negotiates a version and names the server', async () => {
    assert.deepEqual(client.getServerVersion(), { name: 'larkspan', version: '1.0.0' });
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });
    assert.deepEqual(await client.ping(), {});
});

test('lists the twelve tools', async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), [
        'meeting_status', 'list_messages', 'send_message', 'send_text', 'stage_message', 'report_blocker',
        'list_host_actions', 'host_action', 'get_questions', 'vault_search', 'vault_list', 'vault_add',
    ]);
    for (const tool of tools) {
        assert.equal(tool.inputSchema.type, 'object');
        assert.ok(tool.description.length > 20, tool.name);
    }
    const vaultAdd = tools.find((tool) => tool.name === 'vault_add');
    assert.deepEqual(vaultAdd.inputSchema.required, ['items']);
    assert.equal(vaultAdd.inputSchema.properties.items.items.required[0], 'title');
});

const calls = [
    ['meeting_status', {}, 'No live meeting: No Zoom or Meet meeting window found', false],
    ['list_messages', {}, 'welcome: Welcome everyone\nbreak: Break — 5 min', false],
    ['send_message', { id: 'welcome' }, 'Done.', false],
    ['send_message', { id: 42 }, 'missing id', true],
    ['send_text', { text: 'Slides are in the chat in a moment' },
        "Staged for the host's approval (agents-must-stage is on)", false],
    ['stage_message', { text: 'Here are the slides: https://example.com/s', note: 'closest match I found' },
        'Staged. The host will see it in their panel and can post it with one tap.', false],
    ['report_blocker', { reason: 'I could not find the recording link.' },
        'Reported to the host. This was NOT staged as a chat message.', false],
    ['list_host_actions', {}, 'lock-meeting: Lock meeting\nmute-all: Mute everyone', false],
    ['host_action', { id: 'lock-meeting' }, 'No meeting is live', true],
    ['host_action', { id: 'admit-all' }, refusedHostOnly, true],
    ['get_questions', {}, 'Ana: Where are the slides?\nsomeone: Is this recorded? [answered]', false],
    ['vault_search', { query: ' refund / policy' },
        'Refund policy — https://example.com/refunds  [tags: refund, money]\n'
        + 'Pricing — https://example.com/pricing  (loose match)', false],
    ['vault_search', { query: 'webinar replay' }, 'Nothing in the vault matches "webinar replay".', false],
    ['vault_search', { query: ' \t ' }, 'missing query', true],
    ['vault_list', {}, '2 in the vault:\nRefund policy — https://example.com/refunds  [tags: refund, money]\n'
        + '(untitled) — Recording goes out tomorrow', false],
    ['vault_add', { items: [{ title: 'Blog', url: 'https://example.com/blog' }, { title: 'FAQ', text: 'See the FAQ' }] },
        'Added 2, skipped 1 (already saved, or nothing to post). The vault now holds 12.', false],
    ['vault_add', { items: [] }, 'missing items — pass an array of {title, url or text, tags, note}', true],
    ['no_such_tool', {}, 'Unknown tool no_such_tool', true],
];

for (const [name, args, text, isError] of calls) {
    test(`tools/call ${name} ${JSON.stringify(args)}`, async () => {
        const result = await client.callTool({ name, arguments: args });
        assert.deepEqual(result.content, [{ type: 'text', text }]);
        assert.equal(result.isError, isError);
    });
}

test('requests reached the endpoint as the routes expect them', () => {
    const search = endpoint.requests.find((request) => request.url.startsWith('/vault?q=%20refund'));
    assert.equal(search?.url, '/vault?q=%20refund%20%2F%20policy');
    const stage = endpoint.requests.find((request) => request.method === 'POST' && request.url === '/stage');
    assert.deepEqual(stage.body, { text: 'Here are the slides: https://example.com/s', note: 'closest match I found', skill: '' });
    const add = endpoint.requests.find((request) => request.method === 'POST' && request.url === '/vault');
    assert.equal(add.body.mode, 'add');
});
