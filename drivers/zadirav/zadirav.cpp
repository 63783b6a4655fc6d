// ZaDiRav, our button dialog of the digitizer: the puck's buttons T1 to T25 of one INI section,
// each one of the six words of the button map or a command text typed in. Only the keys whose
// value changed are written, in place; the rest of the file stays as it was.
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/doduzad32_abi.h"

// Shows an editable combo box for each digitizer button and puts the edited texts back into one
// section of an INI file. TIniText keeps the whole file as lines plus the bounds of that section;
// KeyLine searches inside the bounds, and Value and Set both rest on it. buttonDlg loads the file,
// remembers what each box showed at the start, and after OK hands the differing texts to Set
// before a single Save.
#define KV_ZADIRAV_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::zadirav {
namespace {

constexpr int kButtons = 25;
const char* const kWords[] = {"None", "Left", "Shift+Left", "Strg+Left", "Middle", "Right"};

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which the bytes
  // of UTF-8 text can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The file's lines and where the section's keys stand.
struct TIniText {
  std::vector<std::string> lines;
  int sectionLine = -1;  // the header's line
  int sectionEnd = 0;    // the line after the section's last line

  void Load(const std::string& file, const std::string& section) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      // Save ends each line with CR LF, so a CR kept here would be doubled.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    sectionEnd = static_cast<int>(lines.size());
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      const std::string t = Trim(lines[i]);
      if (t.size() < 2 || t.front() != '[' || t.back() != ']') continue;
      if (sectionLine >= 0) {
        sectionEnd = i;
        break;
      }
      if (Lower(t.substr(1, t.size() - 2)) == Lower(section)) sectionLine = i;
    }
  }
  int KeyLine(const std::string& key) const {
    if (sectionLine < 0) return -1;
    for (int i = sectionLine + 1; i < sectionEnd; ++i) {
      const auto eq = lines[i].find('=');
      // If a key stands twice in the section, its first line counts, for reading and writing
      // alike.
      if (eq != std::string::npos && Lower(Trim(lines[i].substr(0, eq))) == Lower(key)) return i;
    }
    return -1;
  }
  std::string Value(const std::string& key) const {
    const int i = KeyLine(key);
    return i < 0 ? std::string() : Trim(lines[i].substr(lines[i].find('=') + 1));
  }
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    const int i = KeyLine(key);
    if (i >= 0) {
      lines[i] = key + "=" + value;
      return;
    }
    if (sectionLine < 0) {
      // A blank line sets the new section off. After 10 lines with text on the last, the blank
      // gets index 10, the header 11, and sectionEnd becomes 12, where the key goes in.
      if (!lines.empty() && !lines.back().empty()) lines.push_back("");
      lines.push_back("[" + section + "]");
      sectionLine = static_cast<int>(lines.size()) - 1;
      sectionEnd = static_cast<int>(lines.size());
    }
    lines.insert(lines.begin() + sectionEnd, key + "=" + value);
    // The bound moves with the insertion, so later searches still cover the whole section.
    ++sectionEnd;
  }
  bool Save(const std::string& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
    return static_cast<bool>(out);
  }
};

}  // namespace
}  // namespace kv::zadirav

KV_ZADIRAV_EXPORT std::int32_t buttonDlg(const char* iniFile, const char* section) {
  using namespace kv::zadirav;
  if (!iniFile || !section) return 0;
  TIniText ini;
  ini.Load(iniFile, section);
  QDialog dialog;
  dialog.setObjectName("ZaDiRavDialog");
  dialog.setWindowTitle(QString::fromUtf8("Tlačítka digitizéru"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  std::vector<QComboBox*> boxes;
  std::vector<std::string> before;
  for (int n = 1; n <= kButtons; ++n) {
    const std::string key = "T" + std::to_string(n);
    auto* box = new QComboBox(&dialog);
    box->setObjectName(QString::fromStdString(key));
    box->setEditable(true);
    for (const char* word : kWords) box->addItem(QString::fromLatin1(word));
    const std::string value = ini.Value(key);
    box->setCurrentText(QString::fromStdString(value.empty() ? "None" : value));
    // Taken from the box and not from the file: a missing key shows as "None" and must not count
    // as a change.
    before.push_back(box->currentText().toStdString());
    // Thirteen buttons to a column pair of label and box: T13 lands in row 12, column 0, and T14
    // in row 0, column 2.
    const int row = (n - 1) % 13, column = (n - 1) / 13 * 2;
    grid->addWidget(new QLabel(QString::fromStdString(key), &dialog), row, column);
    grid->addWidget(box, row, column + 1);
    boxes.push_back(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return 0;
  bool changed = false;
  for (int n = 1; n <= kButtons; ++n) {
    // A box that was emptied gives an empty value, which is written as "T5=" and shows as "None"
    // the next time.
    const std::string value = Trim(boxes[n - 1]->currentText().toStdString());
    if (value == before[n - 1]) continue;
    ini.Set(section, "T" + std::to_string(n), value);
    changed = true;
  }
  // An OK without changes answers 0 like a cancel and leaves the file untouched.
  if (!changed) return 0;
  return ini.Save(iniFile) ? 1 : 0;
}
