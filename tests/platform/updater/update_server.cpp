/*
 * Runs the loopback servers the updater tests talk to. UpdateServer runs a libsoup server, plain
 * http or with TLS, on its own thread inside a private GLib main context. The constructor waits on
 * a promise for the port, one catch-all handler looks each path up in a mutex-guarded table that
 * serve() may change while requests arrive, and the destructor makes the loop quit from its own
 * context before joining. RawServer accepts clients one at a time on a bare socket, reads to the
 * end of the request headers and hands the socket to a callback that writes raw bytes. closed_port
 * gives a port where nothing listens.
 */
#include "tests/platform/updater/update_server.hpp"

#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <stdexcept>

namespace updater_test {

struct UpdateServer::Loop {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
};

namespace {

// Registered for every path; a path without an answer gets 404. The body is copied into the
// message, so the Answer copy can go away when the handler returns.
void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
  const Answer answer = static_cast<UpdateServer*>(self)->answer_for(path);
  soup_server_message_set_status(msg, answer.status, nullptr);
  if (!answer.location.empty())
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location", answer.location.c_str());
  soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_COPY, answer.body.data(),
                                   answer.body.size());
}

// A listening loopback socket on a port the system picks.
int listen_loopback(unsigned& port) {
  // Binding port zero lets the system pick a free port, and getsockname reads the chosen port back
  // into addr. A failed socket call is caught by the same check and throws.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

UpdateServer::UpdateServer(const std::string& certificate_file, const std::string& key_file)
    : loop_(std::make_unique<Loop>()), https_(!certificate_file.empty()) {
  GTlsCertificate* certificate = nullptr;
  if (https_) {
    GError* error = nullptr;
    // The certificate is loaded on the calling thread, so an unreadable file throws from the
    // constructor before any thread starts.
    certificate = g_tls_certificate_new_from_files(certificate_file.c_str(), key_file.c_str(), &error);
    if (!certificate) {
      const std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot read the test certificate: " + message);
    }
  }
  std::promise<unsigned> started;
  auto port = started.get_future();
  // started is captured by reference, which holds because the constructor blocks in port.get()
  // until the thread has set either a value or an exception.
  thread_ = std::thread([this, &started, certificate] {
    loop_->context = g_main_context_new();
    // Making the new context the thread default before the server is created attaches the server's
    // sources to this loop rather than the global default context.
    g_main_context_push_thread_default(loop_->context);
    loop_->loop = g_main_loop_new(loop_->context, false);
    SoupServer* server = certificate ? soup_server_new("tls-certificate", certificate, nullptr)
                                     : soup_server_new(nullptr, nullptr);
    // The server keeps its own reference through the property, so the constructor's reference is
    // released here.
    if (certificate) g_object_unref(certificate);
    soup_server_add_handler(server, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    const auto options = static_cast<SoupServerListenOptions>(
        SOUP_SERVER_LISTEN_IPV4_ONLY | (certificate ? SOUP_SERVER_LISTEN_HTTPS : 0));
    if (!soup_server_listen_local(server, 0, options, &error)) {
      // The failure reaches the constructor as an exception through the future, and the thread
      // tidies up without running the loop.
      started.set_exception(std::make_exception_ptr(std::runtime_error(error->message)));
      g_error_free(error);
    } else {
      GSList* uris = soup_server_get_uris(server);
      // The system picks the port, which is read back from the first of the server's listening
      // URIs.
      started.set_value(static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      g_main_loop_run(loop_->loop);
    }
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(loop_->loop);
    g_main_context_pop_thread_default(loop_->context);
  });
  // get() rethrows a listen failure; otherwise the port is known before the constructor returns,
  // so url() works at once.
  port_ = port.get();
}

UpdateServer::~UpdateServer() {
  // g_main_context_invoke runs the quit inside the server thread's context, where the loop runs.
  // The context is released only after the join, when nothing uses it any more.
  g_main_context_invoke(loop_->context, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
                        loop_->loop);
  thread_.join();
  g_main_context_unref(loop_->context);
}

void UpdateServer::serve(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

Answer UpdateServer::answer_for(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = answers_.find(path);
  // Returns a copy, so the handler works on it outside the lock while serve() may replace the
  // entry.
  return it == answers_.end() ? Answer{404, "not here"} : it->second;
}

std::string UpdateServer::url(const std::string& path) const {
  return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

// Serves one client at a time: the next accept waits until talk has returned and the client socket
// has been closed.
RawServer::RawServer(Talk talk) {
  listener_ = listen_loopback(port_);
  thread_ = std::thread([this, talk = std::move(talk)] {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      // accept fails once the destructor shuts the listener down, which ends the thread.
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Reads until the blank line that ends the headers, or until the client closes or a read
      // fails. The request itself is never examined.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      talk(*this, client);
      ::close(client);
    }
  });
}

RawServer::~RawServer() {
  // stopping_ is set before the shutdown, so a talk callback looping on send_all gets false on its
  // next call and returns. The shutdown then wakes the blocked accept.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

bool RawServer::send_all(int client, std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    // MSG_NOSIGNAL makes a closed peer produce an error return instead of SIGPIPE.
    const ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Checked again, so a send that completes after stopping began still reports false.
  return !stopping_;
}

std::string RawServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

unsigned closed_port() {
  unsigned port = 0;
  ::close(listen_loopback(port));
  return port;
}

}  // namespace updater_test
