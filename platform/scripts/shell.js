// Page API of the shell plugin: __VELLUMORA__.shell, and links that open in the system's
// browser: a click on a link (or inside one) with an http, https, mailto or tel address and
// target "_blank" goes to the system's handler instead of a new web view.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.shell) return;
  var invoke = api.core.invoke;
  var apply = Reflect.apply;
  var closest = Element.prototype.closest;
  var startsWith = String.prototype.startsWith;
  var toLowerCase = String.prototype.toLowerCase;
  var addListener = EventTarget.prototype.addEventListener;
  var ElementCtor = Element;
  var OPENABLE = ["http://", "https://", "mailto:", "tel:"];

  function open(path) { return invoke("plugin:shell|open", { path: String(path) }); }

  function openable(href) {
    var lower = apply(toLowerCase, href, []);
    for (var i = 0; i < OPENABLE.length; i++) if (apply(startsWith, lower, [OPENABLE[i]])) return true;
    return false;
  }

  function onClick(event) {
    if (event.defaultPrevented || !(event.target instanceof ElementCtor)) return;
    var link = apply(closest, event.target, ["a, area"]);
    if (!link || link.target !== "_blank") return;
    var href = link.href;  // resolved against the document's address
    if (typeof href !== "string" || href === "" || !openable(href)) return;
    event.preventDefault();
    open(href).then(undefined, function () {});
  }

  function install() { apply(addListener, window, ["click", onClick]); }
  if (document.readyState === "loading") {
    var wait = function () {
      if (document.readyState === "loading") return;
      document.removeEventListener("readystatechange", wait);
      install();
    };
    apply(addListener, document, ["readystatechange", wait]);
  } else {
    install();
  }

  Object.defineProperty(api, "shell", { value: Object.freeze({ open: open }), enumerable: true });
})();
