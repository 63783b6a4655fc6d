// The desktop's recently-used list as the program writes it: one entry per document, renewed when
// the document comes again, other programs' entries kept, and a file it cannot read left alone.
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/desktop/recent_documents.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

// Another program's list, as GLib writes it.
constexpr const char* kOtherProgramsList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/jana/dopis.odt" added="2026-01-02T10:00:00.000000Z" modified="2026-01-02T10:00:00.000000Z" visited="2026-01-02T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:applications>
          <bookmark:application name="LibreOffice" exec="&apos;soffice %u&apos;" modified="2026-01-02T10:00:00.000000Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

struct TEntry {
  std::string href, added, mime;
  std::vector<std::pair<std::string, int>> programs;  // name, count
};

// The list read back as the desktop reads it; empty when it is no list.
std::vector<TEntry> ReadList(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader reader(&in);
  std::vector<TEntry> entries;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = reader.attributes();
    if (reader.name() == QStringLiteral("bookmark")) {
      entries.push_back({a.value("href").toString().toStdString(), a.value("added").toString().toStdString(), {}, {}});
    } else if (reader.name() == QStringLiteral("mime-type") && !entries.empty()) {
      entries.back().mime = a.value("type").toString().toStdString();
    } else if (reader.name() == QStringLiteral("application") && !entries.empty()) {
      entries.back().programs.emplace_back(a.value("name").toString().toStdString(), a.value("count").toInt());
    }
  }
  if (reader.hasError()) return {};
  return entries;
}

TEST(RecentDocuments, ANewListGetsTheDrawingAndASecondOpeningCountsAgain) {
  testing::TTempFolder folder("kv_recent_documents");
  const std::string list = folder.Path("share/recently-used.xbel");
  ASSERT_TRUE(AddToXbelFile(list, "/home/jana/výkresy/Dům & garáž.vx6", "Kavrel"));
  std::vector<TEntry> entries = ReadList(list);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].href, "file:///home/jana/v%C3%BDkresy/D%C5%AFm%20&%20gar%C3%A1%C5%BE.vx6");
  EXPECT_EQ(entries[0].mime, "application/x-kavrel-drawing");
  EXPECT_EQ(entries[0].programs, (std::vector<std::pair<std::string, int>>{{"Kavrel", 1}}));
  const std::string added = entries[0].added;
  ASSERT_TRUE(AddToXbelFile(list, "/home/jana/výkresy/Dům & garáž.vx6", "Kavrel"));
  entries = ReadList(list);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].added, added);
  EXPECT_EQ(entries[0].programs, (std::vector<std::pair<std::string, int>>{{"Kavrel", 2}}));
}

// The program's writer finishes in the background: two openings close together both count, in
// the order they came, and the list is whole once the writer goes.
TEST(RecentDocuments, TheProgramsWriterHasWrittenEveryOpeningWhenItGoes) {
  testing::TTempFolder folder("kv_recent_documents");
  const testing::TScopedEnv data("XDG_DATA_HOME", folder.Path("share"));
  {
    const std::unique_ptr<TRecentDocuments> writer = MakeXbelRecentDocuments();
    EXPECT_TRUE(writer->AddRecentDocument("/home/jana/plan.vx6"));
    EXPECT_TRUE(writer->AddRecentDocument("/home/jana/řez.vx6"));
    EXPECT_TRUE(writer->AddRecentDocument("/home/jana/plan.vx6"));
  }
  const std::vector<TEntry> entries = ReadList(folder.Path("share/recently-used.xbel"));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].href, "file:///home/jana/plan.vx6");
  EXPECT_EQ(entries[0].programs, (std::vector<std::pair<std::string, int>>{{"Kavrel", 2}}));
  EXPECT_EQ(entries[1].href, "file:///home/jana/%C5%99ez.vx6");
  EXPECT_EQ(entries[1].programs, (std::vector<std::pair<std::string, int>>{{"Kavrel", 1}}));
}

// Other documents stay as written, and so does another program's use of the same file.
TEST(RecentDocuments, OtherProgramsEntriesAreKept) {
  testing::TTempFolder folder("kv_recent_documents");
  const std::string list = folder.Path("recently-used.xbel");
  folder.Write("recently-used.xbel", kOtherProgramsList);
  ASSERT_TRUE(AddToXbelFile(list, "/home/jana/plan.vx6", "Kavrel"));
  const std::string written = folder.Read("recently-used.xbel");
  const std::string other(kOtherProgramsList);
  const std::string otherEntry = other.substr(other.find("  <bookmark"), other.find("</xbel>") - other.find("  <bookmark"));
  EXPECT_NE(written.find(otherEntry), std::string::npos) << written;
  std::vector<TEntry> entries = ReadList(list);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[1].href, "file:///home/jana/plan.vx6");

  // LibreOffice's own use of a file this program opens too stays with the file.
  ASSERT_TRUE(AddToXbelFile(list, "/home/jana/dopis.odt", "Kavrel"));
  entries = ReadList(list);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].href, "file:///home/jana/dopis.odt");
  EXPECT_EQ(entries[0].added, "2026-01-02T10:00:00.000000Z");
  EXPECT_EQ(entries[0].mime, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(entries[0].programs, (std::vector<std::pair<std::string, int>>{{"LibreOffice", 3}, {"Kavrel", 1}}));
}

// A list the program cannot read is somebody's: it is left byte for byte.
TEST(RecentDocuments, ADamagedListIsLeftAsItWas) {
  testing::TTempFolder folder("kv_recent_documents");
  const std::string list = folder.Path("recently-used.xbel");
  const std::string other(kOtherProgramsList);
  for (const std::string& damaged : {other.substr(0, other.size() / 2), std::string("<html><body/></html>"),
                                     std::string("\xff\xfe<xbel/>"), other + "<xbel/>"}) {
    folder.Write("recently-used.xbel", damaged);
    EXPECT_FALSE(AddToXbelFile(list, "/home/jana/plan.vx6", "Kavrel"));
    EXPECT_EQ(folder.Read("recently-used.xbel"), damaged);
  }
  // An empty list, or one with nothing in it, simply gets the drawing.
  for (const std::string& empty : {std::string(), std::string("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"/>\n")}) {
    folder.Write("recently-used.xbel", empty);
    ASSERT_TRUE(AddToXbelFile(list, "/home/jana/plan.vx6", "Kavrel"));
    EXPECT_EQ(ReadList(list).size(), 1U);
  }
}

}  // namespace
}  // namespace kv::platform
