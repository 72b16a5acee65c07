// A web page in headless Chromium, served from another loopback port, tries to make the running
// Larkspan post, stage and run host controls: a no-cors POST, form posts and CORS POSTs. The
// application's endpoint must refuse every one of them: nothing reaches the simulated meeting,
// no result is recorded and the activity log holds no send, stage or host-control line.
// Arguments: the larkspan executable, the demo scenario.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const [larkspan, scenario] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "larkspan-browser-"));
const dataHome = path.join(work, "data");
fs.mkdirSync(path.join(dataHome, "Larkspan"), { recursive: true });
// The most exposed settings: agents allowed in, and sends posted at once rather than staged.
fs.writeFileSync(path.join(dataHome, "Larkspan", "presets.json"), JSON.stringify({
    presets: [{ id: "welcome", label: "Welcome", text: "Welcome, everyone!" }],
    settings: {
        agentAccess: true, agentsMustStage: false,
        selectorPackURL: "https://127.0.0.1:9/selectors.json", appcastURL: "https://127.0.0.1:9/appcast.json",
    },
}));

const freePort = () => new Promise((resolve) => {
    const probe = net.createServer();
    probe.listen(0, "127.0.0.1", () => {
        const { port } = probe.address();
        probe.close(() => resolve(port));
    });
});
const appPort = await freePort();
const base = `http://127.0.0.1:${appPort}`;

const env = {
    ...process.env, HOME: work, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: path.join(work, "config"),
    XDG_CACHE_HOME: path.join(work, "cache"), XDG_RUNTIME_DIR: work,
    LARKSPAN_DESKTOP: `sim:${scenario}`, LARKSPAN_ENDPOINT_PORT: String(appPort),
};
const app = spawn(larkspan, [], { cwd: work, env, stdio: ["ignore", "ignore", "pipe"] });
let appErr = "";
app.stderr.on("data", (d) => (appErr += d));

function request(method, urlPath, body, headers = {}) {
    return new Promise((resolve, reject) => {
        const r = http.request(`${base}${urlPath}`, { method, headers: { Host: `127.0.0.1:${appPort}`, ...headers } },
            (response) => {
                let text = "";
                response.on("data", (d) => (text += d));
                response.on("end", () => resolve(text));
            });
        r.on("error", reject);
        r.end(body);
    });
}

const page = `<!doctype html><html><body><pre id="result">pending</pre>
<iframe name="sink1"></iframe><iframe name="sink2"></iframe><iframe name="sink3"></iframe>
<script>
const base = ${JSON.stringify(base)};
const outcomes = {};
const forms = [["sink1", "/send", '{"text":"from a form post","x":"'],
               ["sink2", "/do", '{"action":"lock-on","x":"'],
               ["sink3", "/stage", '{"text":"staged by a form","x":"']];
async function attempt(name, url, init) {
    try {
        const response = await fetch(url, init);
        outcomes[name] = response.type;
    } catch (error) {
        outcomes[name] = "blocked";
    }
}
(async () => {
    const body = (text) => JSON.stringify({ text });
    await attempt("noCorsSend", base + "/send", { method: "POST", mode: "no-cors", body: body("from no-cors") });
    await attempt("noCorsDo", base + "/do", { method: "POST", mode: "no-cors", body: '{"action":"lock-on"}' });
    await attempt("noCorsStage", base + "/stage", { method: "POST", mode: "no-cors", body: body("staged by no-cors") });
    await attempt("corsSend", base + "/send", { method: "POST", headers: { "Content-Type": "application/json" },
        body: body("from cors") });
    await attempt("corsSimpleSend", base + "/send", { method: "POST", body: body("from simple cors") });
    let loaded = 0;
    await new Promise((resolve) => {
        for (const [target, route, name] of forms) {
            document.getElementsByName(target)[0].addEventListener("load", () => { if (++loaded === forms.length) resolve(); });
            const form = document.createElement("form");
            form.method = "POST"; form.enctype = "text/plain"; form.target = target; form.action = base + route;
            const input = document.createElement("input");
            input.name = name; input.value = '"}';
            form.appendChild(input);
            document.body.appendChild(form);
            form.submit();
        }
        setTimeout(resolve, 3000);
    });
    outcomes.formsLoaded = loaded;
    document.getElementById("result").textContent = JSON.stringify(outcomes);
})();
</script></body></html>`;
const pageServer = http.createServer((_, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(page);
});
await new Promise((resolve) => pageServer.listen(0, "127.0.0.1", resolve));
const pageURL = `http://127.0.0.1:${pageServer.address().port}/`;

function chromium() {
    const args = [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--no-first-run", `--user-data-dir=${path.join(work, "profile")}`,
        "--virtual-time-budget=10000", "--dump-dom", pageURL,
    ];
    return new Promise((resolve, reject) => {
        const child = spawn(process.env.CHROMIUM || "chromium", args, { stdio: ["ignore", "pipe", "pipe"] });
        let out = "";
        let err = "";
        child.stdout.on("data", (d) => (out += d));
        child.stderr.on("data", (d) => (err += d));
        const timer = setTimeout(() => child.kill("SIGKILL"), 90000);
        child.on("error", reject);
        child.on("close", (code) => {
            clearTimeout(timer);
            if (code !== 0 || out === "") reject(new Error(`chromium exited ${code}: ${err.slice(-2000)}`));
            else resolve(out);
        });
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const log = () => {
    try {
        return fs.readFileSync(path.join(dataHome, "Larkspan", "larkspan.log"), "utf8");
    } catch {
        return "";
    }
};

try {
    let healthy = false;
    for (let i = 0; i < 200 && !healthy; ++i) {
        healthy = await request("GET", "/health").then((t) => t === '{"app":"Larkspan","ok":true}', () => false);
        if (!healthy) await sleep(100);
    }
    assert.ok(healthy, `larkspan did not answer: ${appErr}`);
    // This machine's own tools get through: the refusals below are the guard's doing.
    assert.deepEqual(JSON.parse(await request("GET", "/status")), { live: true, platform: "Zoom", detail: "meeting detected" });

    const dom = await chromium();
    const match = dom.match(/<pre id="result">([^<]*)<\/pre>/);
    assert.ok(match && match[1] !== "pending", `the page did not finish: ${dom.slice(0, 2000)}`);
    const outcomes = JSON.parse(match[1].replaceAll("&quot;", '"'));
    console.log("page outcomes:", outcomes);
    // The no-cors posts reached the endpoint (an opaque answer, not a network error) ...
    assert.equal(outcomes.noCorsSend, "opaque");
    assert.equal(outcomes.noCorsDo, "opaque");
    assert.equal(outcomes.noCorsStage, "opaque");
    // ... and the page may read no guarded answer.
    assert.equal(outcomes.corsSend, "blocked");
    assert.equal(outcomes.corsSimpleSend, "blocked");

    await sleep(1500);
    const lines = log().split("\n").filter(Boolean);
    const acted = lines.filter((line) => /\t(agent|welcome|do:[^\t]*|stage[^\t]*)(@[^\t]*)?\t/.test(line));
    assert.deepEqual(acted, [], `the activity log shows an action:\n${lines.join("\n")}`);
    assert.ok(!fs.existsSync(path.join(work, "sim-transcript.txt")), "something was posted into the meeting");
    assert.equal(await request("GET", "/result?id=agent"), "{}");
    assert.equal(await request("GET", "/result?id=lock-on"), "{}");
    console.log("no web page request was acted on");
} finally {
    pageServer.close();
    app.kill("SIGTERM");
    await new Promise((resolve) => app.on("close", resolve));
    fs.rmSync(work, { recursive: true, force: true });
}
