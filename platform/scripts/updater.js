// Page API of the updater plugin: __VELLUMORA__.updater.
//   check() → null, or { rid, currentVersion, version, date, body, rawJson }
//   download(update or rid, onEvent?), install(update or rid), downloadAndInstall(update or rid, onEvent?)
//   cancel(update or rid): stops its download; the download's promise then fails
// onEvent hears { event: "Started", data: { contentLength } }, { event: "Progress", data:
// { chunkLength } } and { event: "Finished" }. After installing, restart with
// __VELLUMORA__.process.restart().
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.updater) return;
  var invoke = api.core.invoke;
  var listen = api.event.listen;
  var counter = 0;

  function ridOf(update) {
    return update !== null && typeof update === "object" ? update.rid : update;
  }

  // The events of one transfer go to a name of its own, heard until the command has answered.
  function withProgress(command, update, onEvent) {
    var args = { rid: ridOf(update) };
    if (typeof onEvent !== "function") return invoke("plugin:updater|" + command, args);
    args.onEvent = "updater:progress:" + String(Date.now()) + String(++counter);
    return listen(args.onEvent, function (e) { onEvent(e.payload); }).then(function (unlisten) {
      return invoke("plugin:updater|" + command, args).then(
        function (value) { unlisten(); return value; },
        function (error) { unlisten(); throw error; });
    });
  }

  var ns = {
    check: function () { return invoke("plugin:updater|check", {}); },
    download: function (update, onEvent) { return withProgress("download", update, onEvent); },
    install: function (update) { return invoke("plugin:updater|install", { rid: ridOf(update) }); },
    downloadAndInstall: function (update, onEvent) { return withProgress("download_and_install", update, onEvent); },
    cancel: function (update) { return invoke("plugin:updater|download", { rid: ridOf(update), cancel: true }); },
  };
  Object.defineProperty(api, "updater", { value: Object.freeze(ns), enumerable: true });
})();
