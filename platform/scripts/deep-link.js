// Page API of the deep-link plugin: __VELLUMORA__.deepLink.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.deepLink) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["get_current"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:deep-link|" + name, args); };
  });
  Object.defineProperty(api, "deepLink", { value: Object.freeze(ns), enumerable: true });
})();
