// Page API of the notification plugin: __VELLUMORA__.notification, and the page's Notification
// interface in its place: notifications show through the plugin, and permission is granted.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.notification) return;
  var invoke = api.core.invoke;
  var StringCtor = String;
  var ignore = function () {};

  function notify(options) { return invoke("plugin:notification|notify", { options: options }); }

  var Base = typeof EventTarget === "function" ? EventTarget : Object;
  class Notification extends Base {
    constructor(title, options) {
      super();
      if (arguments.length === 0) throw new TypeError("Notification needs a title");
      options = options || {};
      var self = this;
      var shown = { title: StringCtor(title) };
      if (options.body !== undefined) shown.body = StringCtor(options.body);
      Object.defineProperties(this, {
        title: { value: shown.title, enumerable: true },
        body: { value: shown.body === undefined ? "" : shown.body, enumerable: true },
        icon: { value: options.icon === undefined ? "" : StringCtor(options.icon), enumerable: true },
        tag: { value: options.tag === undefined ? "" : StringCtor(options.tag), enumerable: true },
        data: { value: options.data === undefined ? null : options.data, enumerable: true },
      });
      this.onclick = this.onshow = this.onerror = this.onclose = null;
      notify(shown).then(function () {
        if (typeof self.onshow === "function") self.onshow(new Event("show"));
        if (typeof self.dispatchEvent === "function") self.dispatchEvent(new Event("show"));
      }, function () {
        if (typeof self.onerror === "function") self.onerror(new Event("error"));
        if (typeof self.dispatchEvent === "function") self.dispatchEvent(new Event("error"));
      });
    }
    close() {}
    static get permission() { return "granted"; }
    static get maxActions() { return 0; }
    static requestPermission(callback) {
      var asked = invoke("plugin:notification|request_permission", {});
      if (typeof callback === "function") asked.then(callback, ignore);
      return asked;
    }
  }
  Object.defineProperty(window, "Notification", { value: Notification, writable: true, configurable: true });

  var ns = {
    isPermissionGranted: function () { return invoke("plugin:notification|is_permission_granted", {}); },
    requestPermission: function () { return invoke("plugin:notification|request_permission", {}); },
    sendNotification: function (options) {
      return notify(typeof options === "string" ? { title: options } : options);
    },
  };
  Object.defineProperty(api, "notification", { value: Object.freeze(ns), enumerable: true });
})();
