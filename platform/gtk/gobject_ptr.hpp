/*
 * Holds GObject references and signal connections so each is dropped with its holder. Owned only
 * ever calls g_object_unref; SignalConnection keeps a GLib weak pointer on its instance, so when
 * the object is finalized first, instance_ turns null and disconnect skips the handler.
 */
#pragma once
// RAII for GObject references: Owned adopts a reference it was given, Shared adds one to a
// borrowed pointer. Both drop their reference when they go.
#include <glib-object.h>

#include <utility>

namespace platform::gtk {

template <class T>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* adopted) : ptr_(adopted) {}
  Owned(Owned&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      // The old object is unreferenced before the other's is taken; self-move is skipped so
      // nothing is dropped.
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  // A null pointer yields an empty Owned.
  static Owned share(T* borrowed) {
    if (borrowed) g_object_ref(borrowed);
    return Owned(borrowed);
  }
  T* get() const { return ptr_; }
  // The caller now holds the reference and must unref it.
  T* release() { return std::exchange(ptr_, nullptr); }
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() {
    if (ptr_) g_object_unref(std::exchange(ptr_, nullptr));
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
  // Members start empty, so the assignment's disconnect does nothing here.
  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = other.instance_;
      id_ = std::exchange(other.id_, 0);
      if (instance_) {
        // The weak pointer must move from other's field to ours, or GLib would null a field that
        // may be gone.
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

}  // namespace platform::gtk
