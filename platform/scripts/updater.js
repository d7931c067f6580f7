// Page API of the updater plugin: __VELLUMORA__.updater.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.updater) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["check","download","install","download_and_install"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:updater|" + name, args); };
  });
  Object.defineProperty(api, "updater", { value: Object.freeze(ns), enumerable: true });
})();
