// Where Larkspan answers on this computer. Only its open routes are read from here.
"use strict";
const LARKSPAN_ENDPOINT = "http://127.0.0.1:49317";
