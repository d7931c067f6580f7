// Page API of the fs plugin: __VELLUMORA__.fs.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.fs) return;
  var invoke = api.core.invoke;
  var ns = {};
  ["exists","mkdir","read_dir","read_file","read_text_file","write_file","write_text_file"].forEach(function (name) {
    var js = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    ns[js] = function (args) { return invoke("plugin:fs|" + name, args); };
  });
  Object.defineProperty(api, "fs", { value: Object.freeze(ns), enumerable: true });
})();
