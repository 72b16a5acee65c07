// The property inspector of both actions. It lists the choices Larkspan offers by reading the
// open route named on <body data-route>, and keeps the chosen id in the key's settings under
// <body data-setting>. Stream Deck calls connectElgatoStreamDeckSocket() after loading the page;
// the list is read on load either way, so the panel says at once when Larkspan is not running.
"use strict";

const NOT_RUNNING = "Larkspan isn't running. Open Larkspan, then reopen this panel.";
const CHOOSE = "Choose…";
const GONE = "No longer in Larkspan";

let socket = null;
let context = null;
let settings = {};
let choices = null; // [{id, label}] once read

function settingKey() {
    return document.body.dataset.setting;
}

function showNote(text, isProblem) {
    const note = document.getElementById("note");
    note.textContent = text;
    note.hidden = text === "";
    note.classList.toggle("problem", !!isProblem);
}

function addOption(select, value, text, disabled) {
    const option = document.createElement("option");
    option.value = value;
    option.textContent = text;
    option.disabled = !!disabled;
    select.appendChild(option);
    return option;
}

function render() {
    const select = document.getElementById("choice");
    select.textContent = "";
    if (choices === null) {
        select.disabled = true;
        return;
    }
    if (choices.length === 0) {
        select.disabled = true;
        showNote(document.body.dataset.empty, false);
        return;
    }
    const current = typeof settings[settingKey()] === "string" ? settings[settingKey()] : "";
    if (current === "")
        addOption(select, "", CHOOSE, true);
    else if (!choices.some((choice) => choice.id === current))
        addOption(select, current, GONE, true);
    for (const choice of choices)
        addOption(select, choice.id, choice.label !== "" ? choice.label : choice.id, false);
    select.value = current;
    select.disabled = false;
    showNote("", false);
}

// Keeps only well-formed entries: the answer comes from whatever listens on the port.
function readChoices(list) {
    if (!Array.isArray(list))
        throw new Error("not a list");
    return list
        .filter((item) => item && typeof item.id === "string" && item.id !== "")
        .map((item) => ({ id: item.id, label: typeof item.label === "string" ? item.label : "" }));
}

async function loadChoices() {
    try {
        const reply = await fetch(LARKSPAN_ENDPOINT + document.body.dataset.route, { cache: "no-store" });
        choices = readChoices(await reply.json());
    } catch (e) {
        choices = null;
        showNote(NOT_RUNNING, true);
    }
    render();
}

function saveChoice() {
    settings[settingKey()] = document.getElementById("choice").value;
    if (socket && socket.readyState === WebSocket.OPEN && context)
        socket.send(JSON.stringify({ event: "setSettings", context: context, payload: settings }));
    render();
}

function connectElgatoStreamDeckSocket(port, uuid, registerEvent, info, actionInfo) {
    context = uuid;
    try {
        const action = JSON.parse(actionInfo);
        settings = (action.payload && action.payload.settings) || {};
    } catch (e) {
        settings = {};
    }
    render();
    socket = new WebSocket("ws://127.0.0.1:" + port);
    socket.onopen = () => socket.send(JSON.stringify({ event: registerEvent, uuid: uuid }));
    socket.onmessage = (event) => {
        try {
            const message = JSON.parse(event.data);
            if (message.event === "didReceiveSettings" && message.payload) {
                settings = message.payload.settings || {};
                render();
            }
        } catch (e) {
            // Not a message for us.
        }
    };
}

document.addEventListener("DOMContentLoaded", () => {
    document.getElementById("choice").addEventListener("change", saveChoice);
    loadChoices();
});
