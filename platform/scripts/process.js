// Page API of the process plugin: __VELLUMORA__.process.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.process) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["exit","restart"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:process|" + name, args); };
  });
  Object.defineProperty(api, "process", { value: Object.freeze(ns), enumerable: true });
})();
