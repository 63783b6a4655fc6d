// The Qt fetcher against a small HTTP server on the loopback address.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/network/http_fetch.h"
#include "platform/testing/loopback_http_server.h"
#include "platform/testing/qt_environment.h"

namespace kv::platform {
namespace {

using kv::testing::LoopbackHttpServer;

struct Fetched {
  THttpResult result;
  int status = 0;
  std::string body;
  std::vector<std::string> redirects;
};

// Each call makes a new fetcher and collects what its handlers see. They run during Get and write
// to the local f by reference, so the worker is joined before f is returned.
Fetched FetchFrom(const std::string& url, bool allowRedirects) {
  Fetched f;
  THttpHandlers handlers;
  handlers.onHeaders = [&](int status, std::int64_t) { f.status = status; };
  handlers.onData = [&](std::string_view bytes) { return f.body.append(bytes), true; };
  // The comma expression records the target first, so a refused redirect is listed too.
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
  // The server hands out its answers by order of connection, not by path, so these four fetches
  // must keep the order of the list above.
  Fetched whole = FetchFrom(server.Url("/a"), true);
  EXPECT_EQ(whole.result, THttpResult::kComplete);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, body);
  ASSERT_FALSE(server.requests.empty());
  EXPECT_NE(server.requests[0].find("User-Agent: KAVREL"), std::string::npos);

  Fetched missing = FetchFrom(server.Url("/b"), true);
  EXPECT_EQ(missing.status, 404);
  // An error status with a whole body is still an answer; kFailed is for transfers that broke.
  EXPECT_NE(missing.result, THttpResult::kFailed);

  // Only 100 of the 3000 promised bytes arrive before the server closes.
  EXPECT_EQ(FetchFrom(server.Url("/c"), true).result, THttpResult::kFailed);

  Fetched refused = FetchFrom(server.Url("/d"), false);
  EXPECT_EQ(refused.result, THttpResult::kStopped);
  // The Location header is relative, yet the handler has to receive the full address, port
  // included.
  EXPECT_EQ(refused.redirects, (std::vector<std::string>{server.Url("/moved")}));
}

}  // namespace
}  // namespace kv::platform
