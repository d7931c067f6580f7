// Page API of the notification plugin: __VELLUMORA__.notification.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.notification) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["is_permission_granted","request_permission","notify"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:notification|" + name, args); };
  });
  Object.defineProperty(api, "notification", { value: Object.freeze(ns), enumerable: true });
})();
