// A download through Qt Network from a server on the loopback address allowed in the settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "links/downloads/inet_download_thread.h"
#include "platform/network/http_fetch.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/testing/loopback_http_server.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Each fetchInto call below makes one request and uses up the next scripted answer, so the
// expectations must stay in the order of the server's list. File names differ only so that each
// case has its own target; the server picks the answer by turn, not by name.
TEST(QtDownload, AWholeFileArrivesAndAFailureLeavesTheOldTarget) {
  // The fetch is shared by the whole program, so the one it replaces is kept and put back at the
  // end for the tests that follow.
  auto previous = platform::SetHttpFetch(platform::MakeQtHttpFetch());
  std::string body(5000, '\0');
  // 13 is odd, so each run of 256 bytes holds every byte value, zero and line ends among them; a
  // copy that treated the body as text would show. 5000 bytes make four full blocks of 1024 and a
  // last one of 904.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13);
  // The fourth answer promises 5000 bytes and closes after 2000, so only the length tells that it
  // was cut.
  kv::testing::LoopbackHttpServer server({
      "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + body,
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
      "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found",
      "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + body.substr(0, 2000),
      "HTTP/1.1 302 Found\r\nLocation: http://elsewhere.invalid/lib/a.SM6\r\nContent-Length: 0\r\n"
      "Connection: close\r\n\r\n",
  });
  kv::testing::TTempFolder folder{"kv_qt_download"};
  const std::string prefix = server.Url("/lib/");
  // Puts known old bytes in the target first, so that an untouched file can be told from a
  // replaced one, and returns what the file holds after the transfer.
  const auto fetchInto = [&](const std::string& name, const std::string& oldBytes) {
    const std::string target = folder.Path(name);
    kv::testing::WriteFileBytes(target, oldBytes);
    TamInetDownloadThread thread({prefix});
    thread.TargetFileName = target;
    EXPECT_TRUE(thread.SetSource(prefix + name));
    thread.Resume();
    thread.WaitFor();
    // WaitFor covers only the worker. The calls it queued for the main thread are run here, while
    // the thread object they may refer to still exists.
    platform::RunMainThreadCalls();
    return kv::testing::ReadFileBytes(target);
  };
  EXPECT_EQ(fetchInto("a.SM6", "old"), body);
  // A 200 with a length of 0 is a whole answer, so the old bytes give way to an empty file.
  EXPECT_EQ(fetchInto("empty.SM6", "old"), "");
  EXPECT_EQ(fetchInto("missing.SM6", "old"), "old");
  EXPECT_EQ(fetchInto("cut.SM6", "old"), "old");
  // A redirect that leaves the allowed prefix is not followed.
  EXPECT_EQ(fetchInto("moved.SM6", "old"), "old");
  platform::SetHttpFetch(std::move(previous));
}

// The request line's path of each answer the server gave.
std::vector<std::string> RequestedPaths(const kv::testing::LoopbackHttpServer& server) {
  std::vector<std::string> paths;
  for (const std::string& request : server.requests) {
    // For "GET /lib/a.SM6 HTTP/1.1" the first space is at 3, so the path starts at 4 and ends
    // before the space at 14, ten characters on.
    const std::size_t from = request.find(' ') + 1;
    paths.push_back(request.substr(from, request.find(' ', from) - from));
  }
  return paths;
}

TEST(QtDownload, OnlyAddressesUnderTheAllowedFolderAreFetched) {
  auto previous = platform::SetHttpFetch(platform::MakeQtHttpFetch());
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nnew";
  // The Location is a path without a host, so it has to be resolved against the address that was
  // asked for before the prefix check can judge it.
  const auto movedTo = [](const std::string& where) {
    return "HTTP/1.1 302 Found\r\nLocation: " + where + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  };
  // Empty segments go before dot segments are resolved: "/lib//../secret.txt" becomes
  // "/lib/../secret.txt" and then "/secret.txt", outside the folder. Refused rows still script an
  // answer, so an address let through by mistake would turn the target into "new".
  const struct {
    const char* path;
    std::vector<std::string> answers;
    std::vector<std::string> requested;  // what reached the server, in order
    bool fetched;
  } cases[] = {
      {"/lib/a.SM6", {ok}, {"/lib/a.SM6"}, true},
      {"/lib/../secret.txt", {ok}, {}, false},
      {"/lib/sub/../../secret.txt", {ok}, {}, false},
      {"/lib/%2e%2e/secret.txt", {ok}, {}, false},
      {"/lib/%2E%2e/secret.txt", {ok}, {}, false},
      {"/lib/.%2E/secret.txt", {ok}, {}, false},
      {"/lib/%2e%2e%2fsecret.txt", {ok}, {}, false},
      {"/lib/..%2Fsecret.txt", {ok}, {}, false},
      {"/lib/..%5csecret.txt", {ok}, {}, false},
      {"/lib/..\\secret.txt", {ok}, {}, false},
      {"/lib/%252e%252e/secret.txt", {ok}, {}, false},
      {"/lib//../secret.txt", {ok}, {}, false},
      {"//lib/../secret.txt", {ok}, {}, false},
      {"/lib/%zz.SM6", {ok}, {}, false},
      // Inside the folder once resolved: fetched in the resolved form.
      {"/lib/sub/../a.SM6", {ok}, {"/lib/a.SM6"}, true},
      {"/lib/./%61%2E%53M6", {ok}, {"/lib/a.SM6"}, true},
      {"/lib//sub//a.SM6", {ok}, {"/lib/sub/a.SM6"}, true},
      // A redirect is checked in the same way.
      {"/lib/r.SM6", {movedTo("/lib/../secret.txt"), ok}, {"/lib/r.SM6"}, false},
      {"/lib/r.SM6", {movedTo("/lib/%2E%2E/secret.txt"), ok}, {"/lib/r.SM6"}, false},
      {"/lib/r.SM6", {movedTo("/lib/x/..%2f..%2fsecret.txt"), ok}, {"/lib/r.SM6"}, false},
      {"/lib/r.SM6", {movedTo("/lib/x/%2e%2e/b.SM6"), ok}, {"/lib/r.SM6", "/lib/b.SM6"}, true},
  };
  kv::testing::TTempFolder folder{"kv_qt_download_walk"};
  const std::string target = folder.Path("t.SM6");
  for (const auto& c : cases) {
    // A new server for each case starts with an empty request list, and the prefix is built from
    // its own address.
    kv::testing::LoopbackHttpServer server(c.answers);
    // The cases share one target, so the "new" of an earlier case must be overwritten first.
    kv::testing::WriteFileBytes(target, "old");
    TamInetDownloadThread thread({server.Url("/lib")});
    thread.TargetFileName = target;
    // An address is accepted exactly when a request is expected. The redirect rows pass here even
    // when they fetch nothing, as their first address is allowed and only the next one is refused.
    EXPECT_EQ(thread.SetSource(server.Url(c.path)), !c.requested.empty()) << c.path;
    // Refused addresses are started too: their source was cleared, and such a run must reach
    // neither the server nor the target.
    thread.Resume();
    thread.WaitFor();
    platform::RunMainThreadCalls();
    EXPECT_EQ(kv::testing::ReadFileBytes(target), c.fetched ? "new" : "old") << c.path;
    // Each answer was sent after its request was kept, and the fetch is over.
    EXPECT_EQ(RequestedPaths(server), c.requested) << c.path;
  }
  platform::SetHttpFetch(std::move(previous));
}

}  // namespace
}  // namespace kv
