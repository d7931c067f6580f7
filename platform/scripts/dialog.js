// Page API of the dialog plugin: __VELLUMORA__.dialog.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.dialog) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["message","open","save"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:dialog|" + name, args); };
  });
  Object.defineProperty(api, "dialog", { value: Object.freeze(ns), enumerable: true });
})();
