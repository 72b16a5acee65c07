// The plug-in's background page. Stream Deck calls connectElgatoStreamDeckSocket() once it has
// loaded the page; from then on every key press arrives over that socket. A key only opens a
// larkspan:// address: Larkspan itself does the work and reports the outcome.
"use strict";

const SEND_ACTION = "com.quorvane.larkspan.send";
const DO_ACTION = "com.quorvane.larkspan.do";

// The address a key opens for its action and settings, or null when the key is not set up yet.
function larkspanURL(action, settings) {
    settings = settings || {};
    if (action === SEND_ACTION && typeof settings.presetId === "string" && settings.presetId !== "")
        return "larkspan://send/" + encodeURIComponent(settings.presetId);
    if (action === DO_ACTION && typeof settings.action === "string" && settings.action !== "")
        return "larkspan://do/" + encodeURIComponent(settings.action);
    return null;
}

function connectElgatoStreamDeckSocket(port, pluginUUID, registerEvent, info) {
    const socket = new WebSocket("ws://127.0.0.1:" + port);
    const send = (message) => socket.send(JSON.stringify(message));

    socket.onopen = () => send({ event: registerEvent, uuid: pluginUUID });
    socket.onmessage = (event) => {
        let message;
        try {
            message = JSON.parse(event.data);
        } catch (e) {
            return;
        }
        if (message.event !== "keyDown")
            return;
        const url = larkspanURL(message.action, message.payload && message.payload.settings);
        if (url === null) {
            send({ event: "showAlert", context: message.context });
            return;
        }
        send({ event: "openUrl", payload: { url: url } });
    };
}
