// Page API of the shell plugin: __VELLUMORA__.shell.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.shell) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["open"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:shell|" + name, args); };
  });
  Object.defineProperty(api, "shell", { value: Object.freeze(ns), enumerable: true });
})();
