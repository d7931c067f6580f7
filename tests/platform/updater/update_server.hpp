#pragma once
// A stand-in update server on 127.0.0.1 (libsoup's server on its own thread and main context),
// and a server that cuts every answer off halfway through its body.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace updater_test {

struct Answer {
  Answer(unsigned status_code = 200, std::string text = {}, std::string redirect_to = {})
      : status(status_code), body(std::move(text)), location(std::move(redirect_to)) {}
  unsigned status;
  std::string body;
  std::string location;  // for redirects
};

class UpdateServer {
 public:
  // With a certificate and its key (PEM files) the server speaks https only.
  UpdateServer(const std::string& certificate_file = {}, const std::string& key_file = {});
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  void serve(const std::string& path, Answer answer);
  std::string url(const std::string& path) const;
  Answer answer_for(const std::string& path);

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::thread thread_;
  unsigned port_ = 0;
  bool https_ = false;
};

// Answers each request by handing the connection to `talk`, which writes what it likes with
// `send_all` until that fails (the client went away) or the server is stopping.
class RawServer {
 public:
  using Talk = std::function<void(RawServer&, int client)>;
  explicit RawServer(Talk talk);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  std::string url(const std::string& path) const;
  bool send_all(int client, std::string_view bytes);

 private:
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A loopback port on which nothing listens.
unsigned closed_port();

}  // namespace updater_test
