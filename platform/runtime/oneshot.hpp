#pragma once
// One value handed from whatever thread has it to one task awaiting it: for work that answers
// through a callback (a dialog, a strand job). The receiver is awaited like a blocking job's
// handle; a sender dropped without a value ends the wait as cancelled.
#include <memory>
#include <utility>

#include "platform/runtime/runtime.hpp"

namespace platform::runtime {

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::JobResult<T>> state) : state_(std::move(state)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    if (state_) {
      state_->error = JoinError{state_->id, JoinError::cancelled, std::nullopt};
      detail::finish(*std::exchange(state_, nullptr));
    }
  }

  void send(T value) {
    if (!state_) return;
    state_->value.emplace(std::move(value));
    detail::finish(*std::exchange(state_, nullptr));
  }

 private:
  std::shared_ptr<detail::JobResult<T>> state_;
};

template <class T>
struct Oneshot {
  Sender<T> sender;
  JoinHandle<T> receiver;
};

// Tasks awaiting the receiver go on on the runtime they run on (the calling thread's, else the
// global one).
template <class T>
Oneshot<T> oneshot() {
  auto state = std::make_shared<detail::JobResult<T>>();
  detail::init_job(*state, detail::current_core());
  return Oneshot<T>{Sender<T>(state), JoinHandle<T>(state)};
}

}  // namespace platform::runtime
