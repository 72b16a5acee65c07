// Loads the property inspector pages in headless Chromium, as Stream Deck loads them from the
// installed plug-in folder, against a stand-in for Larkspan's open routes on a loopback port,
// and reads what the page shows. The copy under test differs from the shipped folder only in
// the endpoint's port, so the test never needs Larkspan's own port.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const pluginFolder = process.argv[2];
const work = fs.mkdtempSync(path.join(os.tmpdir(), "larkspan-inspector-"));

const presets = [
    { id: "5B0C8F0E-6A52-4D1B-9E0A-1F2D3C4B5A69", label: "Welcome — grab a coffee" },
    { id: "0D5E7C21-3B4A-4F8E-A1B2-C3D4E5F6A7B8", label: "Links <b>& notes</b>" },
    { id: "E1F2A3B4-C5D6-4E7F-8091-A2B3C4D5E6F7", label: "" },
];
const actions = [
    { id: "waiting-room-on", label: "Turn waiting room on" },
    { id: "lock-on", label: "Lock meeting" },
];
let answers = { "/presets": presets, "/actions": actions };
const requests = [];
const server = http.createServer((request, response) => {
    requests.push(request.url);
    const body = answers[request.url];
    response.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
    response.end(JSON.stringify(body === undefined ? { error: "not found" } : body));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const port = server.address().port;

const copy = path.join(work, "com.quorvane.larkspan.sdPlugin");
fs.cpSync(pluginFolder, copy, { recursive: true });
const endpointFile = path.join(copy, "pi", "endpoint.js");
const shipped = fs.readFileSync(endpointFile, "utf8");
assert.match(shipped, /"http:\/\/127\.0\.0\.1:49317"/);
fs.writeFileSync(endpointFile, shipped.replace("49317", String(port)));

let run = 0;
function render(page) {
    const profile = path.join(work, `profile-${run++}`);
    const args = [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--no-first-run", `--user-data-dir=${profile}`,
        "--virtual-time-budget=5000", "--dump-dom", "file://" + path.join(copy, "pi", page),
    ];
    return new Promise((resolve, reject) => {
        const chromium = spawn(process.env.CHROMIUM || "chromium", args, { stdio: ["ignore", "pipe", "pipe"] });
        let out = "";
        let err = "";
        chromium.stdout.on("data", (d) => (out += d));
        chromium.stderr.on("data", (d) => (err += d));
        const timer = setTimeout(() => chromium.kill("SIGKILL"), 60000);
        chromium.on("error", reject);
        chromium.on("close", (code) => {
            clearTimeout(timer);
            if (code !== 0 || out === "") reject(new Error(`chromium exited ${code}: ${err.slice(-2000)}`));
            else resolve(out);
        });
    });
}

const options = (dom) => [...dom.matchAll(/<option value="([^"]*)"[^>]*>([^<]*)<\/option>/g)].map((m) => [m[1], m[2]]);
const note = (dom) => {
    const m = dom.match(/<p id="note"[^>]*>([^<]*)<\/p>/);
    return m ? m[1] : null;
};
const isProblem = (dom) => /<p id="note" class="note problem"/.test(dom);

try {
    // The saved messages, by label (an empty label shows the id), with a prompt first.
    let dom = await render("send.html");
    assert.deepEqual(options(dom), [
        ["", "Choose…"],
        [presets[0].id, "Welcome — grab a coffee"],
        [presets[1].id, "Links &lt;b&gt;&amp; notes&lt;/b&gt;"],
        [presets[2].id, presets[2].id],
    ]);
    assert.equal(note(dom), "");
    assert.ok(requests.includes("/presets"), "the page read GET /presets");

    dom = await render("do.html");
    assert.deepEqual(options(dom), [
        ["", "Choose…"],
        ["waiting-room-on", "Turn waiting room on"],
        ["lock-on", "Lock meeting"],
    ]);
    assert.ok(requests.includes("/actions"), "the page read GET /actions");

    answers["/presets"] = [];
    dom = await render("send.html");
    assert.deepEqual(options(dom), []);
    assert.equal(note(dom), "You have no saved messages yet. Add one in Larkspan, then reopen this panel.");

    // Nothing listening: the panel says Larkspan is not running.
    await new Promise((resolve) => server.close(resolve));
    dom = await render("send.html");
    assert.deepEqual(options(dom), []);
    assert.equal(note(dom), "Larkspan isn't running. Open Larkspan, then reopen this panel.");
    assert.ok(isProblem(dom));
    console.log("property inspector: 4 pages checked");
} finally {
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
}
