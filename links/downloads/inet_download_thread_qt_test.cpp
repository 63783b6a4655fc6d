// A download through Qt Network from a server on the loopback address allowed in the settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "links/downloads/inet_download_thread.h"
#include "platform/network/http_fetch.h"
#include "platform/main_thread_calls.h"
#include "platform/testing/loopback_http_server.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

TEST(QtDownload, AWholeFileArrivesAndAFailureLeavesTheOldTarget) {
  auto previous = platform::SetHttpFetch(platform::MakeQtHttpFetch());
  std::string body(5000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13);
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
  const auto fetchInto = [&](const std::string& name, const std::string& oldBytes) {
    const std::string target = folder.Path(name);
    kv::testing::WriteFileBytes(target, oldBytes);
    TamInetDownloadThread thread({prefix});
    thread.TargetFileName = target;
    EXPECT_TRUE(thread.SetSource(prefix + name));
    thread.Resume();
    thread.WaitFor();
    platform::RunMainThreadCalls();
    return kv::testing::ReadFileBytes(target);
  };
  EXPECT_EQ(fetchInto("a.SM6", "old"), body);
  EXPECT_EQ(fetchInto("empty.SM6", "old"), "");
  EXPECT_EQ(fetchInto("missing.SM6", "old"), "old");
  EXPECT_EQ(fetchInto("cut.SM6", "old"), "old");
  // A redirect that leaves the allowed prefix is not followed.
  EXPECT_EQ(fetchInto("moved.SM6", "old"), "old");
  platform::SetHttpFetch(std::move(previous));
}

}  // namespace
}  // namespace kv
