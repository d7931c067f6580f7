// The framework's page API: window.__VELLUMORA__. Injected into the top frame at document
// start, so it captures what it relies on before any page script can replace it.
(function () {
  "use strict";
  if (window.__VELLUMORA__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.vellumora;
  if (!channel) return;

  var KEY = "__VELLUMORA_INVOKE_KEY__";
  var apply = Reflect.apply;
  var post = channel.postMessage;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var jsonObject = JSON;
  var PromiseCtor = Promise;
  var then = Promise.prototype.then;
  var isView = ArrayBuffer.isView;
  var ArrayBufferCtor = ArrayBuffer;
  var Uint8ArrayCtor = Uint8Array;
  var arrayFrom = Array.from;
  var ArrayCtor = Array;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var StringCtor = String;

  function bytesOf(value) {
    if (value instanceof ArrayBufferCtor) return apply(arrayFrom, ArrayCtor, [new Uint8ArrayCtor(value)]);
    if (apply(isView, ArrayBufferCtor, [value]))
      return apply(arrayFrom, ArrayCtor, [new Uint8ArrayCtor(value.buffer, value.byteOffset, value.byteLength)]);
    return null;
  }

  function invoke(cmd, args) {
    // Literals only: a setter a page put on Object.prototype must not catch these members.
    var bytes = bytesOf(args);
    var message = bytes !== null
      ? { key: KEY, cmd: StringCtor(cmd), bytes: bytes }
      : { key: KEY, cmd: StringCtor(cmd), args: args === undefined ? {} : args };
    var text;
    try {
      text = apply(stringify, jsonObject, [message]);
    } catch (e) {
      return PromiseCtor.reject("arguments of " + message.cmd + " cannot be sent: " + e);
    }
    return new PromiseCtor(function (resolve, reject) {
      var sent = apply(post, channel, [text]);
      apply(then, sent, [
        function (reply) {
          var answer = apply(parse, jsonObject, [reply]);
          if (answer[0] === true) resolve(answer[1]);
          else reject(answer[1]);
        },
        function (error) {
          reject(StringCtor(error && error.message ? error.message : error));
        },
      ]);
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
      payload = apply(parse, jsonObject, [payloadText]);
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
    app: commands("app", ["version", "name", "identifier", "platform_version", "bundle_type",
      "supports_multiple_windows", "register_listener", "remove_listener"]),
    path: commands("path", ["resolve_directory", "resolve", "normalize", "join", "dirname",
      "extname", "basename", "is_absolute"]),
    window: commands("window", ["get_all_windows", "title", "set_title", "set_focus", "center",
      "set_badge_label", "internal_toggle_maximize", "inner_size", "outer_size", "inner_position",
      "outer_position", "scale_factor", "is_fullscreen", "is_maximized", "is_minimized",
      "is_focused", "is_visible", "theme"]),
    webview: commands("webview", ["get_all_webviews", "webview_position", "webview_size",
      "internal_toggle_devtools"]),
    webviewWindow: freeze({}),
    menu: commands("menu", ["new", "append", "items", "set_as_app_menu"]),
    tray: commands("tray", ["new", "set_tooltip"]),
    image: commands("image", ["new", "size", "rgba"]),
    dpi: freeze({}),
    mocks: freeze({}),
  };
  defineProperty(api, "__deliver", { value: deliver });
  defineProperty(window, "__VELLUMORA__", { value: api, configurable: false, writable: false, enumerable: false });
})();
