// The framework's page API: window.__VELLUMORA__. Injected into the top frame at document
// start, so it captures what it relies on before any page script can replace it.
(function () {
  "use strict";
  // The command bridge is handed over once, before any page script runs, and never kept where
  // page code could find it.
  var bridge = window.__VELLUMORA_BRIDGE__;
  delete window.__VELLUMORA_BRIDGE__;
  if (window.__VELLUMORA__ || !bridge || typeof bridge.post !== "function") return;

  var apply = Reflect.apply;
  var post = bridge.post;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var then = Promise.prototype.then;
  var isView = ArrayBuffer.isView;
  var ArrayBufferCtor = ArrayBuffer;
  var Uint8ArrayCtor = Uint8Array;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var StringCtor = String;

  // Bytes travel as bytes: an ArrayBuffer as it is, any view as the bytes it covers.
  function bytesOf(value) {
    if (value instanceof ArrayBufferCtor) return value;
    if (isView(value)) return new Uint8ArrayCtor(value.buffer, value.byteOffset, value.byteLength);
    return null;
  }

  // options.headers: the named arguments that travel beside a byte payload.
  function invoke(cmd, args, options) {
    var name = StringCtor(cmd);
    var payload = bytesOf(args);
    var headers;
    if (payload !== null && options && options.headers) {
      try {
        headers = stringify(options.headers);
      } catch (e) {
        return PromiseCtor.reject("arguments of " + name + " cannot be sent: " + e);
      }
    }
    if (payload === null) {
      try {
        payload = args === undefined ? "{}" : stringify(args);
      } catch (e) {
        return PromiseCtor.reject("arguments of " + name + " cannot be sent: " + e);
      }
      if (typeof payload !== "string") payload = "{}";
    }
    return new PromiseCtor(function (resolve, reject) {
      // Never `undefined` to the bridge: an undefined argument to the engine's native function
      // made each call cost about three times a bare round trip.
      // Called directly, not through Reflect.apply: neither the bridge nor JSON needs `this`, and
      // every command saves an argument array.
      post(name, payload, headers === undefined ? "" : headers, function (text) {
        var answer;
        try {
          answer = parse(text);
        } catch (e) {
          reject("malformed answer to " + name);
          return;
        }
        if (answer[0] === true) resolve(answer[1]);
        else reject(answer[1]);
      });
    });
  }

  // Page listeners of application events, by the id the platform gave them.
  var listeners = new Map();
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;

  function listen(event, handler) {
    return apply(then, invoke("plugin:event|listen", { event: StringCtor(event) }), [
      function (id) {
        apply(mapSet, listeners, [id, handler]);
        return function unlisten() {
          apply(mapDelete, listeners, [id]);
          return invoke("plugin:event|unlisten", { event: StringCtor(event), eventId: id });
        };
      },
    ]);
  }

  // The platform delivers events through this entry; payloads arrive as JSON text.
  function deliver(id, event, payloadText) {
    var handler = apply(mapGet, listeners, [id]);
    if (typeof handler !== "function") return;
    var payload;
    try {
      payload = parse(payloadText);
    } catch (e) {
      payload = payloadText;
    }
    handler({ event: event, id: id, payload: payload });
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: StringCtor(event), payload: payload });
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", { target: target, event: StringCtor(event), payload: payload });
  }

  function commands(plugin, names) {
    var ns = {};
    for (var i = 0; i < names.length; i++) {
      (function (name) {
        var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
        ns[js] = function (args) { return invoke("plugin:" + plugin + "|" + name, args); };
      })(names[i]);
    }
    return freeze(ns);
  }

  var api = {
    core: freeze({ invoke: invoke }),
    event: freeze({ listen: listen, emit: emit, emitTo: emitTo }),
    webviewWindow: freeze({}),
    dpi: freeze({}),
    mocks: freeze({}),
  };
  // [namespace, plugin, [command, ...]] of every facility and plugin that asks for one; the
  // framework writes them in when it injects this script.
  var NAMESPACES = /*@page-namespaces@*/[];
  for (var n = 0; n < NAMESPACES.length; n++) api[NAMESPACES[n][0]] = commands(NAMESPACES[n][1], NAMESPACES[n][2]);

  // Window-drag areas: a primary-button press on the marked element itself (not on what it
  // holds) asks to move the window, and the second press of a double click to toggle maximize.
  var DRAG_ATTRIBUTE = "data-vellumora-drag-region";
  var ElementCtor = Element;
  var hasAttribute = Element.prototype.hasAttribute;
  var ignore = function () {};
  function onPress(event) {
    var target = event.target;
    if (event.button !== 0 || !(target instanceof ElementCtor)) return;
    if (!apply(hasAttribute, target, [DRAG_ATTRIBUTE])) return;
    var cmd = event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    apply(then, invoke(cmd, {}), [ignore, ignore]);
  }
  apply(EventTarget.prototype.addEventListener, window, ["mousedown", onPress]);

  defineProperty(api, "__deliver", { value: deliver });
  defineProperty(window, "__VELLUMORA__", { value: api, configurable: false, writable: false, enumerable: false });
})();
