// Page API of the dialog plugin: __VELLUMORA__.dialog. The page's alert shows the native
// message dialog; its confirm asks the plugin's confirmation dialog and answers a promise.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.dialog) return;
  var invoke = api.core.invoke;
  var StringCtor = String;

  function text(value) { return value === undefined ? "" : StringCtor(value); }

  window.alert = function alert(message) {
    // A native alert holds the page; this one does not, and its outcome is of no use to it.
    invoke("plugin:dialog|message", { message: text(message) }).then(undefined, function () {});
  };
  window.confirm = function confirm(message) {
    return invoke("plugin:dialog|confirm", { message: text(message) });
  };

  var ns = {
    message: function (message, options) {
      var args = typeof message === "object" && message !== null ? message : { message: text(message) };
      if (options) for (var key in options) if (Object.prototype.hasOwnProperty.call(options, key)) args[key] = options[key];
      return invoke("plugin:dialog|message", args);
    },
    open: function (options) { return invoke("plugin:dialog|open", options || {}); },
    save: function (options) { return invoke("plugin:dialog|save", options || {}); },
  };
  Object.defineProperty(api, "dialog", { value: Object.freeze(ns), enumerable: true });
})();
