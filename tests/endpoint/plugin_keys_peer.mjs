// Runs the plug-in's background page script as Stream Deck would (it calls
// connectElgatoStreamDeckSocket with its port, the plug-in's id and the register event) over a
// stand-in socket, presses keys, and checks what the plug-in asks Stream Deck to do.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";

const pluginFolder = process.argv[2];
const source = fs.readFileSync(path.join(pluginFolder, "plugin", "plugin.js"), "utf8");

const sockets = [];
class StandInSocket {
    constructor(url) {
        this.url = url;
        this.sent = [];
        sockets.push(this);
    }
    send(text) {
        this.sent.push(JSON.parse(text));
    }
}

const context = vm.createContext({ WebSocket: StandInSocket, JSON });
vm.runInContext(source, context, { filename: "plugin.js" });
context.connectElgatoStreamDeckSocket(28196, "PLUGIN-UUID", "registerPlugin", "{}");
assert.equal(sockets.length, 1);
const socket = sockets[0];
assert.equal(socket.url, "ws://127.0.0.1:28196");
socket.onopen();
assert.deepEqual(socket.sent.shift(), { event: "registerPlugin", uuid: "PLUGIN-UUID" });

const press = (action, settings, event = "keyDown") => {
    socket.onmessage({
        data: JSON.stringify({ event, action, context: "KEY-1", device: "D", payload: { settings, coordinates: {} } }),
    });
    return socket.sent.splice(0);
};
const opens = (url) => [{ event: "openUrl", payload: { url } }];
const alert = [{ event: "showAlert", context: "KEY-1" }];

const cases = [
    ["a saved message", "com.quorvane.larkspan.send", { presetId: "5B0C8F0E-6A52-4D1B-9E0A-1F2D3C4B5A69" },
        opens("larkspan://send/5B0C8F0E-6A52-4D1B-9E0A-1F2D3C4B5A69")],
    ["an id with characters a URL path cannot hold", "com.quorvane.larkspan.send", { presetId: "a b/c?d#e" },
        opens("larkspan://send/a%20b%2Fc%3Fd%23e")],
    ["a host control", "com.quorvane.larkspan.do", { action: "waiting-room-on" }, opens("larkspan://do/waiting-room-on")],
    ["a key not set up yet", "com.quorvane.larkspan.send", {}, alert],
    ["a host control not set up yet", "com.quorvane.larkspan.do", { action: "" }, alert],
    ["the other action's setting", "com.quorvane.larkspan.do", { presetId: "X" }, alert],
    ["no settings at all", "com.quorvane.larkspan.send", undefined, alert],
    ["an action of another plug-in", "com.example.other", { presetId: "X" }, alert],
];
for (const [name, action, settings, expected] of cases)
    assert.deepEqual(press(action, settings), expected, name);

assert.deepEqual(press("com.quorvane.larkspan.send", { presetId: "X" }, "keyUp"), [], "key up does nothing");
socket.onmessage({ data: "not json" });
assert.deepEqual(socket.sent, []);
console.log(`plugin keys: ${cases.length + 2} cases passed`);
