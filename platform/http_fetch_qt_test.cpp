// The Qt fetcher against a small HTTP server on the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/http_fetch.h"
#include "platform/testing/qt_environment.h"

namespace kv::platform {
namespace {

// Answers each of the given connections in turn with the raw bytes, then closes it.
class LoopbackHttpServer {
 public:
  // The socket is bound and listening, and port_ is known, before the thread starts, so Url() is
  // right as soon as the constructor returns. One connection uses up one answer whatever path it
  // asks for, so fetches must come in the order of the answers.
  explicit LoopbackHttpServer(std::vector<std::string> answers) : answers_(std::move(answers)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The bind asked for port 0, which lets the system pick a free one; getsockname has just
    // filled in the port chosen.
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      for (const std::string& answer : answers_) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        std::string request;
        char buffer[1024];
        // recv may deliver a request in pieces, so bytes are gathered until the blank line that
        // ends a GET.
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        // Stored before the answer is sent, so a fetch that has its answer finds its request
        // already in the list.
        requests.push_back(request);
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  // On Linux the shutdown makes a waiting accept() fail, which ends the thread's loop even when
  // some answers were not asked for; otherwise join() could wait forever.
  ~LoopbackHttpServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> requests;

 private:
  std::vector<std::string> answers_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

struct Fetched {
  THttpResult result;
  int status = 0;
  std::string body;
  std::vector<std::string> redirects;
};

// The handlers and the worker write to the local f by reference, so the join must come before the
// return.
Fetched FetchFrom(const std::string& url, bool allowRedirects) {
  Fetched f;
  THttpHandlers handlers;
  handlers.onHeaders = [&](int status, std::int64_t) { f.status = status; };
  handlers.onData = [&](std::string_view bytes) { return f.body.append(bytes), true; };
  handlers.onRedirect = [&](const std::string& to) { return f.redirects.push_back(to), allowRedirects; };
  // On a worker thread, as the download thread calls it.
  std::thread worker([&] { f.result = MakeQtHttpFetch()->Get(url, "KAVREL", handlers); });
  worker.join();
  return f;
}

TEST(QtHttpFetch, BodiesStatusesCutsAndRedirects) {
  const std::string body(3000, 'x');
  LoopbackHttpServer server({
      "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" + body,
      "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\nnope!",
      "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" + body.substr(0, 100),
      "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
  });
  Fetched whole = FetchFrom(server.Url("/a"), true);
  EXPECT_EQ(whole.result, THttpResult::kComplete);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, body);
  ASSERT_FALSE(server.requests.empty());
  EXPECT_NE(server.requests[0].find("User-Agent: KAVREL"), std::string::npos);

  Fetched missing = FetchFrom(server.Url("/b"), true);
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.result, THttpResult::kFailed);

  // The header promises 3000 bytes but only 100 follow before the close, and such a short body has
  // to count as a failure.
  EXPECT_EQ(FetchFrom(server.Url("/c"), true).result, THttpResult::kFailed);

  Fetched refused = FetchFrom(server.Url("/d"), false);
  EXPECT_EQ(refused.result, THttpResult::kStopped);
  // The server sent the relative "/moved"; the handler must be given the absolute address made
  // from it.
  EXPECT_EQ(refused.redirects, (std::vector<std::string>{server.Url("/moved")}));
}

}  // namespace
}  // namespace kv::platform
