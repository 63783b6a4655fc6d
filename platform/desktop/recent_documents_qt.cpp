// The freedesktop list of recently used documents, kept as the desktop's programs keep it: other
// programs' entries are carried over as they were written, the file is replaced in one step, and a
// file this program cannot read is left alone rather than rewritten from what it understood.
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>
#include <string>
#include <thread>

#include "platform/desktop/recent_documents.h"

namespace kv::platform {
namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// No desktop knows the drawing's type; a name of our own keeps it apart from every other file.
const QString kDrawingMimeType = QStringLiteral("application/x-kavrel-drawing");

QString XbelQt(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString Attribute(const QString& value) { return value.toHtmlEscaped(); }

// What an existing list says of the document, and where its text lies.
struct TXbelScan {
  bool emptyRoot = false;      // <xbel .../>: nothing to keep but the root
  qsizetype rootEnd = -1;      // where "</xbel>" starts
  qsizetype entryStart = -1;   // the document's own bookmark, when listed
  qsizetype entryEnd = -1;
  QString added;               // when it was first listed
  QString mimeType;
  int count = 0;               // how often this program has listed it
  QStringList otherPrograms;   // the other programs' entries of the document, as written
  QString bookmarkPrefix = QStringLiteral("bookmark");  // as the root declares them
  QString mimePrefix = QStringLiteral("mime");
  bool prefixesDeclared = false;
};

// Reads the list; false when it is not well-formed XML or its root is not a bookmark list. The
// reader's offset after a tag is just past its ">", but after character data it has taken the next
// "<" too: a tag starts at the last "<" before its end (no "<" stands inside a tag).
bool ScanXbel(const QString& text, const QString& uri, const QString& application, TXbelScan& scan) {
  QXmlStreamReader reader(text);
  qsizetype before = 0;
  int depth = 0;
  const auto tagStart = [&text](qsizetype after) { return text.lastIndexOf(QLatin1Char('<'), after - 1); };
  bool inEntry = false, inOwnProgram = false;
  qsizetype programStart = -1;
  bool bookmarkDeclared = false, mimeDeclared = false;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    const qsizetype after = reader.characterOffset();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const QXmlStreamAttributes attributes = reader.attributes();
      if (depth == 1) {
        if (reader.name() != QStringLiteral("xbel") || !reader.namespaceUri().isEmpty()) return false;
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
          if (declaration.namespaceUri() == kBookmarkNamespace && !declaration.prefix().isEmpty()) {
            scan.bookmarkPrefix = declaration.prefix().toString();
            bookmarkDeclared = true;
          } else if (declaration.namespaceUri() == kMimeNamespace && !declaration.prefix().isEmpty()) {
            scan.mimePrefix = declaration.prefix().toString();
            mimeDeclared = true;
          }
        }
      } else if (depth == 2 && scan.entryStart < 0 && reader.name() == QStringLiteral("bookmark") &&
                 attributes.value(QStringLiteral("href")) == uri) {
        inEntry = true;
        scan.entryStart = tagStart(after);
        scan.added = attributes.value(QStringLiteral("added")).toString();
      } else if (inEntry && reader.namespaceUri() == kMimeNamespace && reader.name() == QStringLiteral("mime-type")) {
        scan.mimeType = attributes.value(QStringLiteral("type")).toString();
      } else if (inEntry && reader.namespaceUri() == kBookmarkNamespace &&
                 reader.name() == QStringLiteral("application")) {
        programStart = tagStart(after);
        inOwnProgram = attributes.value(QStringLiteral("name")) == application;
        if (inOwnProgram) scan.count = attributes.value(QStringLiteral("count")).toInt();
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (inEntry && reader.namespaceUri() == kBookmarkNamespace && reader.name() == QStringLiteral("application")) {
        if (!inOwnProgram && programStart >= 0) scan.otherPrograms << text.mid(programStart, after - programStart);
        inOwnProgram = false;
        programStart = -1;
      } else if (depth == 2 && inEntry) {
        inEntry = false;
        scan.entryEnd = after;
      } else if (depth == 1) {
        // The end of an empty root ("<xbel/>") takes no text of its own.
        scan.emptyRoot = after == before;
        scan.rootEnd = scan.emptyRoot ? after : tagStart(after);
      }
      --depth;
    }
    before = after;
  }
  if (reader.hasError() || scan.rootEnd < 0) return false;
  scan.prefixesDeclared = bookmarkDeclared && mimeDeclared;
  return true;
}

QString XbelTimestamp(const QDateTime& when) {
  return when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000Z'"));
}

QString BookmarkText(const QString& uri, const TXbelScan& scan, const QString& application, const QString& now) {
  const QString& b = scan.bookmarkPrefix;
  const QString& m = scan.mimePrefix;
  QString text = QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%3\" visited=\"%3\"")
                     .arg(Attribute(uri), Attribute(scan.added.isEmpty() ? now : scan.added), now);
  // A root without the usual prefixes: the entry declares its own.
  if (!scan.prefixesDeclared)
    text += QStringLiteral(" xmlns:%1=\"%2\" xmlns:%3=\"%4\"").arg(b, kBookmarkNamespace, m, kMimeNamespace);
  text += QStringLiteral(">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n");
  text += QStringLiteral("        <%1:mime-type type=\"%2\"/>\n")
              .arg(m, Attribute(scan.mimeType.isEmpty() ? kDrawingMimeType : scan.mimeType));
  text += QStringLiteral("        <%1:applications>\n").arg(b);
  for (const QString& other : scan.otherPrograms) text += QStringLiteral("          ") + other.trimmed() + '\n';
  const QString exec = QStringLiteral("'") + application.toLower() + QStringLiteral(" %u'");
  text += QStringLiteral("          <%1:application name=\"%2\" exec=\"%3\" modified=\"%4\" count=\"%5\"/>\n")
              .arg(b, Attribute(application), Attribute(exec).replace('\'', QStringLiteral("&apos;")), now)
              .arg(scan.count + 1);
  text += QStringLiteral("        </%1:applications>\n      </metadata>\n    </info>\n  </bookmark>\n").arg(b);
  return text;
}

// A list of its own: its root declares the usual prefixes.
TXbelScan FreshScan() {
  TXbelScan scan;
  scan.prefixesDeclared = true;
  return scan;
}

QString FreshXbel(const QString& bookmark) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n      xmlns:bookmark=\"") +
         kBookmarkNamespace + QStringLiteral("\"\n      xmlns:mime=\"") + kMimeNamespace +
         QStringLiteral("\"\n>\n") + bookmark + QStringLiteral("</xbel>\n");
}

bool AddToXbelFileAt(const std::string& xbelFile, std::string_view path, std::string_view application,
                     const QDateTime& when);

// The list is replaced through a synced copy, which on a busy disk takes longer than the rest of
// an open: the drawing's opening goes on while a writer of its own replaces it. One write at a time,
// in the order asked, each stamped with the moment it was asked; the last is waited for as the
// list goes, so the program never ends with a list half written.
class TXbelRecentDocuments final : public TRecentDocuments {
 public:
  ~TXbelRecentDocuments() override { Finish(); }
  bool AddRecentDocument(std::string_view path) override {
    std::string file = RecentlyUsedXbelFile();
    if (file.empty()) return false;
    Finish();
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    writer_ = std::thread([file = std::move(file), path = std::string(path), asked] {
      AddToXbelFileAt(file, path, "Kavrel", asked);
    });
    return true;
  }

 private:
  void Finish() {
    if (writer_.joinable()) writer_.join();
  }
  std::thread writer_;
};

}  // namespace

bool AddToXbelFile(const std::string& xbelFile, std::string_view path, std::string_view application) {
  return AddToXbelFileAt(xbelFile, path, application, QDateTime::currentDateTimeUtc());
}

namespace {

bool AddToXbelFileAt(const std::string& xbelFile, std::string_view path, std::string_view application,
                     const QDateTime& when) {
  const QString fileName = XbelQt(xbelFile);
  const QString uri = QString::fromLatin1(QUrl::fromLocalFile(XbelQt(path)).toEncoded());
  const QString program = XbelQt(application);
  const QString now = XbelTimestamp(when);
  QString text;
  if (QFile existing(fileName); existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = existing.readAll();
    if (existing.error() != QFileDevice::NoError) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8(bytes);
    if (utf8.hasError()) return false;
  }
  QString written;
  // An empty file is a list nobody has written yet; anything else must be read whole.
  if (text.trimmed().isEmpty()) {
    written = FreshXbel(BookmarkText(uri, FreshScan(), program, now));
  } else {
    TXbelScan scan;
    if (!ScanXbel(text, uri, program, scan)) return false;
    if (scan.emptyRoot) {
      written = FreshXbel(BookmarkText(uri, FreshScan(), program, now));
    } else if (scan.entryStart >= 0 && scan.entryEnd > scan.entryStart) {
      // The document's entry is written anew where it stood, its line's indent kept.
      qsizetype start = scan.entryStart;
      while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
      qsizetype end = scan.entryEnd;
      if (end < text.size() && text[end] == '\n') ++end;
      written = text.left(start) + BookmarkText(uri, scan, program, now) + text.mid(end);
    } else {
      qsizetype at = scan.rootEnd;
      while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
      QString bookmark = BookmarkText(uri, scan, program, now);
      if (at > 0 && text[at - 1] != '\n') bookmark.prepend('\n');
      written = text.left(at) + bookmark + text.mid(at);
    }
    // What goes out must read back as a list; a surprise in the old file keeps it as it was.
    TXbelScan check;
    if (!ScanXbel(written, uri, program, check) || check.entryStart < 0) return false;
  }
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = written.toUtf8();
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace

std::unique_ptr<TRecentDocuments> MakeXbelRecentDocuments() { return std::make_unique<TXbelRecentDocuments>(); }

}  // namespace kv::platform
