#pragma once
// The owners of GLib values, for every part that holds them: the GTK backend, the web-process
// module and the updater. Owned<T> adopts what it was given and frees it the one way GLib frees
// a T; share() takes a reference of its own to a borrowed T. SignalConnection undoes a signal
// connection. GLib stays behind this header: platform headers outside the backends never
// include it.
#include <glib-object.h>

#include <utility>

namespace platform::glib {

// How a T is freed, and referenced when it can be: GObjects unless said otherwise.
template <class T>
struct Release {
  static void free(T* value) { g_object_unref(value); }
  static T* ref(T* value) { return static_cast<T*>(g_object_ref(value)); }
};
template <>
struct Release<GError> {
  static void free(GError* error) { g_error_free(error); }
};
template <>
struct Release<char> {  // strings GLib hands over
  static void free(char* text) { g_free(text); }
};
template <>
struct Release<const char*> {  // string vectors whose strings are borrowed
  static void free(const char** list) { g_free(list); }
};
template <>
struct Release<GVariant> {
  static void free(GVariant* value) { g_variant_unref(value); }
  static GVariant* ref(GVariant* value) { return g_variant_ref(value); }
};
template <>
struct Release<GBytes> {
  static void free(GBytes* bytes) { g_bytes_unref(bytes); }
  static GBytes* ref(GBytes* bytes) { return g_bytes_ref(bytes); }
};
template <>
struct Release<GUri> {
  static void free(GUri* uri) { g_uri_unref(uri); }
  static GUri* ref(GUri* uri) { return g_uri_ref(uri); }
};
template <>
struct Release<GMainContext> {
  static void free(GMainContext* context) { g_main_context_unref(context); }
  static GMainContext* ref(GMainContext* context) { return g_main_context_ref(context); }
};

template <class T>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* adopted) : ptr_(adopted) {}
  Owned(Owned&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  static Owned share(T* borrowed) { return Owned(borrowed ? Release<T>::ref(borrowed) : nullptr); }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T* release() { return std::exchange(ptr_, nullptr); }
  explicit operator bool() const { return ptr_ != nullptr; }
  // Frees what it holds and adopts `adopted`.
  void reset(T* adopted = nullptr) {
    if (T* old = std::exchange(ptr_, adopted)) Release<T>::free(old);
  }

 private:
  T* ptr_ = nullptr;
};

// A signal connection that is undone when its owner goes.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = other.instance_;
      id_ = std::exchange(other.id_, 0);
      if (instance_) {
        g_object_remove_weak_pointer(G_OBJECT(instance_), &other.instance_);
        other.instance_ = nullptr;
        g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
      }
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }
  void disconnect() {
    if (instance_ && id_) {
      g_signal_handler_disconnect(instance_, id_);
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace platform::glib
