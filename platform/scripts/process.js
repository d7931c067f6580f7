// Page API of the process plugin: __VELLUMORA__.process.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.process) return;
  var invoke = api.core.invoke;
  var ns = {
    exit: function (code) { return invoke("plugin:process|exit", { code: code === undefined ? 0 : code }); },
    restart: function () { return invoke("plugin:process|restart", {}); },
  };
  Object.defineProperty(api, "process", { value: Object.freeze(ns), enumerable: true });
})();
