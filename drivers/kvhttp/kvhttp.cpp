// The fetcher behind platform/network/http_fetch.h's Qt side: Qt Network, one event loop per Get.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "platform/network/http_fetch.h"
#include "platform/network/http_module.h"

namespace {

using kv::platform::THttpFetch;
using kv::platform::THttpHandlers;
using kv::platform::THttpResult;

// Redirects a server may ask for before the fetch is taken as failed.
constexpr int kQtFetchMaxRedirects = 20;

// Fetches an address synchronously: each hop sends one request and runs a local event loop until
// the reply finishes, while the handlers are called from inside that loop. Headers are reported
// before any data, and a redirect's own headers and body are kept from the handlers. Qt needs a
// QCoreApplication to exist by the time Get runs.
class TQtHttpFetch final : public THttpFetch {
 public:
  THttpResult Get(const std::string& url, const std::string& agent, const THttpHandlers& handlers) override {
    QNetworkAccessManager manager;
    std::string at = url;
    // Hop 0 is the address itself, so 21 requests are made at most; a redirect from the last one
    // ends in kFailed.
    for (int hops = 0; hops <= kQtFetchMaxRedirects; ++hops) {
      QNetworkRequest request(QUrl(QString::fromStdString(at)));
      request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(agent));
      // Every redirect is put to the caller, who knows which addresses are allowed.
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
      QNetworkReply* reply = manager.get(request);
      QEventLoop loop;
      bool headersSeen = false, stopped = false;
      std::string redirect;
      // Called from several places, since any of them may come first; the flag lets only the first
      // call through.
      const auto onHeaders = [&] {
        if (headersSeen) return;
        headersSeen = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 3xx answer without Location, such as 304, is no redirect and goes to the caller as an
        // ordinary status.
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
          // Location may be relative, so it is resolved against the address just fetched.
          redirect = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")))).toString().toStdString();
          return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A length of -1 means the server named none.
        if (handlers.onHeaders) handlers.onHeaders(status, length.isValid() ? length.toLongLong() : -1);
      };
      // With the loop as context these connections end with it, so no lambda outlives the locals
      // it refers to.
      QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, onHeaders);
      QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        onHeaders();
        const QByteArray bytes = reply->readAll();
        if (!redirect.empty() || stopped || bytes.isEmpty()) return;
        if (handlers.onData && !handlers.onData(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
          // Set before the abort, which itself makes the reply finish and ends the loop.
          stopped = true;
          reply->abort();
        }
      });
      QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
      loop.exec();
      // Picks up whatever arrived without a readyRead of its own, and reports the headers of an
      // answer that had no body.
      if (!stopped && reply->error() == QNetworkReply::NoError) {
        onHeaders();
        const QByteArray rest = reply->readAll();
        if (redirect.empty() && !rest.isEmpty() && handlers.onData &&
            !handlers.onData(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())))) {
          stopped = true;
        }
      }
      // An HTTP error status came with its headers and body: the caller judges it by its status.
      const bool failed =
          reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
      reply->deleteLater();
      // Must come before the failure test, because an aborted reply carries an error too.
      if (stopped) return THttpResult::kStopped;
      if (failed) return THttpResult::kFailed;
      if (!redirect.empty()) {
        if (handlers.onRedirect && !handlers.onRedirect(redirect)) return THttpResult::kStopped;
        at = redirect;
        continue;
      }
      // A 404 also ends here, its status already given to onHeaders.
      return THttpResult::kComplete;
    }
    return THttpResult::kFailed;
  }
};

}  // namespace

// Nothing here keeps the pointer; the object belongs to the caller.
extern "C" __attribute__((visibility("default"))) THttpFetch* KvHttpFetchNew() { return new TQtHttpFetch; }
