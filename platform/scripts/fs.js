// Page API of the fs plugin: __VELLUMORA__.fs.
//
// Paths are absolute, or relative to options.baseDir: a base directory by name ("Download",
// "AppData") or by variable ("$DOWNLOAD"). Every path must lie inside the file scope that the
// permission table gives the command; a refusal rejects with a text naming the command.
// An ArrayBuffer or typed array travels as bytes, with the path and options (or the resource id)
// beside it as named arguments; an array of numbers 0-255 travels as JSON: writeFile(path, data)
// sends { path, data: [...], options }. Read bytes come back as a JSON array.
(function () {
  "use strict";
  var api = window.__VELLUMORA__;
  if (!api || api.fs) return;
  var invoke = api.core.invoke;
  var apply = Reflect.apply;
  var arrayFrom = Array.from;
  var ArrayCtor = Array;
  var ArrayBufferCtor = ArrayBuffer;
  var Uint8ArrayCtor = Uint8Array;
  var isView = ArrayBuffer.isView;
  var then = Promise.prototype.then;
  var StringCtor = String;
  var freeze = Object.freeze;
  var asyncIterator = Symbol.asyncIterator;

  function call(name, args) { return invoke("plugin:fs|" + name, args); }
  function after(promise, fn) { return apply(then, promise, [fn]); }

  function isBytes(data) { return data instanceof ArrayBufferCtor || apply(isView, ArrayBufferCtor, [data]); }

  function byteArray(data) {
    if (data instanceof ArrayBufferCtor) return apply(arrayFrom, ArrayCtor, [new Uint8ArrayCtor(data)]);
    if (apply(isView, ArrayBufferCtor, [data]))
      return apply(arrayFrom, ArrayCtor, [new Uint8ArrayCtor(data.buffer, data.byteOffset, data.byteLength)]);
    return apply(arrayFrom, ArrayCtor, [data]);
  }

  function withPath(path, options) { return { path: StringCtor(path), options: options || null }; }

  // Lines one at a time: `for await (const line of await fs.readTextFileLines(path))`.
  function lineReader(rid) {
    var done = false;
    function next() {
      if (done) return Promise.resolve({ value: undefined, done: true });
      return after(call("read_text_file_lines_next", { rid: rid }), function (line) {
        if (line === null) done = true;
        return done ? { value: undefined, done: true } : { value: line, done: false };
      });
    }
    var reader = { rid: rid, next: next };
    reader[asyncIterator] = function () { return reader; };
    return freeze(reader);
  }

  function fileHandle(rid) {
    return freeze({
      rid: rid,
      // Answers the number of bytes written.
      write: function (data) {
        if (isBytes(data)) return invoke("plugin:fs|write", data, { headers: { rid: rid } });
        return call("write", { rid: rid, data: byteArray(data) });
      },
    });
  }

  var ns = {
    exists: function (path, options) { return call("exists", withPath(path, options)); },
    // options: { recursive, baseDir }
    mkdir: function (path, options) { return call("mkdir", withPath(path, options)); },
    // Entries { name, isDirectory, isFile, isSymlink }, in byte order of the names.
    readDir: function (path, options) { return call("read_dir", withPath(path, options)); },
    readFile: function (path, options) {
      return after(call("read_file", withPath(path, options)), function (bytes) { return new Uint8ArrayCtor(bytes); });
    },
    readTextFile: function (path, options) { return call("read_text_file", withPath(path, options)); },
    readTextFileLines: function (path, options) {
      return after(call("read_text_file_lines", withPath(path, options)), lineReader);
    },
    // options: { read, write, append, truncate, create, createNew, baseDir }; read alone by default.
    open: function (path, options) { return after(call("open", withPath(path, options)), fileHandle); },
    // data: a Uint8Array, an ArrayBuffer or an array of numbers.
    // options: { append, create (default true), createNew, baseDir }
    writeFile: function (path, data, options) {
      var args = withPath(path, options);
      // Bytes travel as bytes, with the path and options beside them.
      if (isBytes(data)) return invoke("plugin:fs|write_file", data, { headers: args });
      args.data = byteArray(data);
      return call("write_file", args);
    },
    writeTextFile: function (path, contents, options) {
      var args = withPath(path, options);
      args.contents = StringCtor(contents);
      return call("write_text_file", args);
    },
  };
  Object.defineProperty(api, "fs", { value: freeze(ns), enumerable: true });
})();
