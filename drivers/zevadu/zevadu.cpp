// ZeVadu, our rafter-plan module: the dialog of the roof construction's parameters. Lengths are
// shown and read through the program's callbacks, in its unit system; the records hold metres.
// The dialog edits copies: only a confirm writes them back into the six places.
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/roof_modules_abi.h"

// Lets the user edit the roof parameters in a tabbed dialog that is driven by one table of fields.
// KVINITSPARRENPLAN stores the unit scale and the callbacks in a shared static setup, which the
// length conversions and the dialog read later, so it has to run before KVSPARRENPLAN for the
// program's units to apply. KVSPARRENPLAN copies the caller's six records into one TValues, the
// dialog builds an editor for each table row and reads them back on OK, and the copies return to
// the caller only after that succeeds.
#define KV_ZEVADU_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::zevadu {
namespace {

using namespace kv::roofmod;

struct TSetup {
  double millimetresPerUnit = 0.79375;
  std::int16_t unitSystem = 3;
  // Either text callback may be null: lengths are then shown and read as plain metres.
  TLengthToText* toText = nullptr;
  TTextToLength* toLength = nullptr;
  TWindowCallback* window = nullptr;
  bool unattended = false;
};
// One instance for the whole module, built with its defaults on first use, so the dialog also
// works with no init call before it.
TSetup& Setup() {
  static TSetup setup;
  return setup;
}

// The six places the dialog edits, as one block of bytes the fields point into.
struct TValues {
  // The member order is fixed by the brace initialisation in KVSPARRENPLAN. The two distances at
  // the end are both doubles, so swapping them here would still compile and exchange their values.
  TRoofGeneral general;
  TRoofDetails details;
  TRoofTimber timber;
  TRoofSizes sizes;
  double wallDistance;
  double topDistance;
};

// The kind settles three things at once: the widget, the member's type and the parsing. A flag is
// a check box on an int32 and a count a spin box on an int32; length and number are text on a
// double, but only a length goes through the unit conversion.
enum class TKind { length, number, flag, count };

struct TField {
  const char* page;
  // Becomes the editor's object name, by which Confirm finds it again, so it must be unique in the
  // table.
  const char* key;
  const char* label;
  TKind kind;
  std::size_t offset;
};

// Byte offset of a record's member from the start of TValues: the record's place in the block plus
// the member's place in the record.
#define KV_AT(record, member) (offsetof(TValues, record) + offsetof(decltype(TValues::record), member))

// One row is all a new field needs, but the kind must fit the member's type, since RealAt and
// IntAt reinterpret the bytes unchecked. Rows appear on their tab in table order.
const TField kFields[] = {
    {"Obecně", "DickeKonstruktion", "Tloušťka konstrukce", TKind::length, KV_AT(general, DickeKonstruktion)},
    {"Obecně", "DickeEindeckung", "Tloušťka krytiny", TKind::length, KV_AT(general, DickeEindeckung)},
    {"Obecně", "DachrinnenDurchmesser", "Průměr okapu", TKind::length, KV_AT(general, DachrinnenDurchmesser)},
    {"Obecně", "EindeckungTransparent", "Průhledná krytina", TKind::flag, KV_AT(general, EindeckungTransparent)},
    {"Obecně", "DachHorizontalBegrenzen", "Omezit střechu vodorovně", TKind::flag,
     KV_AT(general, DachHorizontalBegrenzen)},
    {"Obecně", "SchnittHoehe", "Výška řezu", TKind::length, KV_AT(general, SchnittHoehe)},
    {"Detaily", "MitDachrinne", "Okap", TKind::flag, KV_AT(details, MitDachrinne)},
    {"Detaily", "MitTraufDetail", "Detail okapu", TKind::flag, KV_AT(details, MitTraufDetail)},
    {"Detaily", "TraufDetailTyp", "Typ detailu okapu", TKind::count, KV_AT(details, TraufDetailTyp)},
    {"Detaily", "MitFirstSteinen", "Hřebenáče", TKind::flag, KV_AT(details, MitFirstSteinen)},
    {"Detaily", "PfettenKoepfeSichtbar", "Viditelná zhlaví vaznic", TKind::flag, KV_AT(details, PfettenKoepfeSichtbar)},
    {"Detaily", "SparrenKopfLaenge", "Délka zhlaví krokve", TKind::length, KV_AT(details, SparrenKopfLaenge)},
    {"Detaily", "SparrenKopfTiefe", "Hloubka zhlaví krokve", TKind::length, KV_AT(details, SparrenKopfTiefe)},
    {"Detaily", "GesimsHoeheStirn", "Výška římsy ve štítu", TKind::length, KV_AT(details, GesimsHoeheStirn)},
    {"Detaily", "GesimsNeigungStirn", "Sklon římsy ve štítu (°)", TKind::number, KV_AT(details, GesimsNeigungStirn)},
    {"Konstrukce", "MitSparren", "Krokve", TKind::flag, KV_AT(timber, MitSparren)},
    {"Konstrukce", "MitKehlbalken", "Hambalky", TKind::flag, KV_AT(timber, MitKehlbalken)},
    {"Konstrukce", "MitGratsparren", "Nárožní krokve", TKind::flag, KV_AT(timber, MitGratsparren)},
    {"Konstrukce", "MitFusspfetten", "Pozednice", TKind::flag, KV_AT(timber, MitFusspfetten)},
    {"Konstrukce", "MitFirstpfetten", "Vrcholové vaznice", TKind::flag, KV_AT(timber, MitFirstpfetten)},
    {"Konstrukce", "MitMittelpfetten", "Středové vaznice", TKind::flag, KV_AT(timber, MitMittelpfetten)},
    {"Konstrukce", "HoeheUKMittelpfetten", "Výška spodku středové vaznice", TKind::length,
     KV_AT(timber, HoeheUKMittelpfetten)},
    {"Konstrukce", "HoeheOKKehlbalken", "Výška vrchu hambalku", TKind::length, KV_AT(timber, HoeheOKKehlbalken)},
    {"Konstrukce", "MaxSparrenAbstand", "Největší vzdálenost krokví", TKind::length, KV_AT(timber, MaxSparrenAbstand)},
    {"Konstrukce", "AbstandOrtgangSparren", "Odstup krokve od štítu", TKind::length,
     KV_AT(timber, AbstandOrtgangSparren)},
    {"Konstrukce", "MaxUeberstandEindeckung", "Největší přesah krytiny", TKind::length,
     KV_AT(timber, MaxUeberstandEindeckung)},
    {"Rozměry", "SparrenBreite", "Krokev: šířka", TKind::length, KV_AT(sizes, SparrenBreite)},
    {"Rozměry", "SparrenDicke", "Krokev: výška", TKind::length, KV_AT(sizes, SparrenDicke)},
    {"Rozměry", "KehlbalkenBreite", "Hambalek: šířka", TKind::length, KV_AT(sizes, KehlbalkenBreite)},
    {"Rozměry", "KehlbalkenDicke", "Hambalek: výška", TKind::length, KV_AT(sizes, KehlbalkenDicke)},
    {"Rozměry", "GratsparrenBreite", "Nárožní krokev: šířka", TKind::length, KV_AT(sizes, GratsparrenBreite)},
    {"Rozměry", "GratsparrenDicke", "Nárožní krokev: výška", TKind::length, KV_AT(sizes, GratsparrenDicke)},
    {"Rozměry", "FusspfettenBreite", "Pozednice: šířka", TKind::length, KV_AT(sizes, FusspfettenBreite)},
    {"Rozměry", "FusspfettenDicke", "Pozednice: výška", TKind::length, KV_AT(sizes, FusspfettenDicke)},
    {"Rozměry", "MittelpfettenBreite", "Středová vaznice: šířka", TKind::length, KV_AT(sizes, MittelpfettenBreite)},
    {"Rozměry", "MittelpfettenDicke", "Středová vaznice: výška", TKind::length, KV_AT(sizes, MittelpfettenDicke)},
    {"Rozměry", "FirstpfettenBreite", "Vrcholová vaznice: šířka", TKind::length, KV_AT(sizes, FirstpfettenBreite)},
    {"Rozměry", "FirstpfettenDicke", "Vrcholová vaznice: výška", TKind::length, KV_AT(sizes, FirstpfettenDicke)},
    {"Rozměry", "KehlbohlenBreite", "Úžlabní fošna: šířka", TKind::length, KV_AT(sizes, KehlbohlenBreite)},
    {"Rozměry", "KehlbohlenDicke", "Úžlabní fošna: výška", TKind::length, KV_AT(sizes, KehlbohlenDicke)},
    {"Pozednice", "WandAbstand", "Odstup od zdi", TKind::length, offsetof(TValues, wallDistance)},
    {"Pozednice", "PfettenAbstandOben", "Odstup vrchu pozednice", TKind::length, offsetof(TValues, topDistance)},
};

#undef KV_AT

// Gives the tab order. A field's page text must equal one of these byte for byte, or the field
// gets no editor and keeps its value.
const char* const kPages[] = {"Obecně", "Detaily", "Konstrukce", "Rozměry", "Pozednice"};

// The offset has to come from a kFields row whose member is a double; the reference points into v
// and lives no longer than v.
double& RealAt(TValues& v, std::size_t offset) { return *reinterpret_cast<double*>(reinterpret_cast<char*>(&v) + offset); }
std::int32_t& IntAt(TValues& v, std::size_t offset) {
  return *reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(&v) + offset);
}

QString LengthText(double metres) {
  const TSetup& s = Setup();
  // Metres to drawing units by way of millimetres: 0.254 m is 254 mm, which at 0.79375 mm per unit
  // makes 320 units.
  const double units = metres * 1000 / s.millimetresPerUnit;
  const char* text = s.toText ? s.toText(units) : nullptr;
  return text ? QString::fromUtf8(text) : QString::number(metres, 'f', 3);
}

// The inverse of LengthText: 320 units at 0.79375 mm come back as 0.254 m. A false result means
// that the caller must not use metres.
bool ReadLength(const QString& text, double& metres) {
  const TSetup& s = Setup();
  const QByteArray bytes = text.trimmed().toUtf8();
  double units = 0;
  if (s.toLength) {
    if (!s.toLength(bytes.constData(), &units) || !std::isfinite(units)) return false;
    metres = units * s.millimetresPerUnit / 1000;
    return true;
  }
  bool ok = false;
  const double v = QString(text).replace(',', '.').toDouble(&ok);
  if (ok) metres = v;
  return ok && std::isfinite(v);
}

// Holds a reference to the caller's TValues, which must outlive the dialog. The block is changed
// in one place, at the end of a successful Confirm, so after a cancel it is as it was.
class TSparrenDialog final : public QDialog {
 public:
  explicit TSparrenDialog(TValues& values) : values_(values) {
    setObjectName("SparrenPlan");
    setWindowTitle(QString::fromUtf8("Konstrukce krovu"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("Pages");
    // Every page's tab in sight: the dialog is as wide as its five tabs.
    tabs->setUsesScrollButtons(false);
    layout->addWidget(tabs);
    for (const char* page : kPages) {
      auto* sheet = new QWidget(tabs);
      auto* form = new QFormLayout(sheet);
      for (const TField& f : kFields) {
        if (std::strcmp(f.page, page) != 0) continue;
        QWidget* editor = nullptr;
        if (f.kind == TKind::flag) {
          auto* box = new QCheckBox(sheet);
          box->setChecked(IntAt(values_, f.offset) != 0);
          editor = box;
        } else if (f.kind == TKind::count) {
          auto* spin = new QSpinBox(sheet);
          // The spin box clamps to this range: a stored 12 would show as 9, and OK would store the
          // 9.
          spin->setRange(0, 9);
          spin->setValue(IntAt(values_, f.offset));
          editor = spin;
        } else {
          auto* edit = new QLineEdit(sheet);
          const double v = RealAt(values_, f.offset);
          // Only lengths are converted. A plain number such as an angle is shown as stored, with
          // six significant digits.
          edit->setText(f.kind == TKind::length ? LengthText(v) : QString::number(v, 'g', 6));
          editor = edit;
        }
        editor->setObjectName(f.key);
        form->addRow(QString::fromUtf8(f.label), editor);
      }
      tabs->addTab(sheet, QString::fromUtf8(page));
    }
    error_ = new QLabel(this);
    error_->setObjectName("Error");
    error_->setStyleSheet("color: #b00000");
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OK");
    QPushButton* cancel = buttons->addButton("Storno", QDialogButtonBox::RejectRole);
    cancel->setObjectName("Storno");
    ok->setDefault(true);
    layout->addWidget(buttons);
    // Goes to Confirm and not straight to accept, so that an invalid text can keep the dialog from
    // closing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

 private:
  // Every field read into the copy; a text that is no length names its field and keeps the
  // dialog open.
  void Confirm() {
    // Works on a second copy: when the tenth field fails, the nine already read are dropped with
    // it and values_ stays whole.
    TValues read = values_;
    for (const TField& f : kFields) {
      // The search goes down through the tab pages. For a field without an editor it gives null,
      // all three casts fail, and the copy keeps the old value.
      QWidget* editor = findChild<QWidget*>(f.key);
      if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        IntAt(read, f.offset) = box->isChecked() ? 1 : 0;
      } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        IntAt(read, f.offset) = spin->value();
      } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        double v = 0;
        bool ok = false;
        if (f.kind == TKind::length) {
          ok = ReadLength(edit->text(), v);
        } else {
          // Same comma handling as in ReadLength, but with no unit callback: "37,5" gives 37.5.
          v = QString(edit->text()).replace(',', '.').toDouble(&ok);
          ok = ok && std::isfinite(v);
        }
        if (!ok) {
          error_->setText(QString::fromUtf8("Neplatná hodnota: %1").arg(QString::fromUtf8(f.label)));
          edit->setFocus();
          edit->selectAll();
          return;
        }
        RealAt(read, f.offset) = v;
      }
    }
    values_ = read;
    accept();
  }

  // Passes the native window id to the program on each show event, after the base class has
  // handled it. Without a window callback nothing is passed.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (Setup().window) Setup().window(static_cast<std::uintptr_t>(winId()));
  }

  TValues& values_;
  QLabel* error_ = nullptr;
};

}  // namespace
}  // namespace kv::zevadu

using namespace kv::zevadu;

// The callbacks are kept as bare pointers and must stay callable for as long as the dialog may be
// opened. The unattended switch is left as it stands.
KV_ZEVADU_EXPORT void KVINITSPARRENPLAN(double millimetresPerUnit, std::int16_t unitSystem,
                                        kv::roofmod::TLengthToText* toText, kv::roofmod::TTextToLength* toLength,
                                        kv::roofmod::TWindowCallback* window) {
  TSetup& s = Setup();
  // LengthText divides by this scale, so zero, a negative number, NaN or infinity is replaced by
  // the default.
  s.millimetresPerUnit = millimetresPerUnit > 0 && std::isfinite(millimetresPerUnit) ? millimetresPerUnit : 0.79375;
  s.unitSystem = unitSystem;
  s.toText = toText;
  s.toLength = toLength;
  s.window = window;
}

// Answers 1 when confirmed; a null pointer, a missing QApplication or a cancel gives 0, with the
// six places unchanged.
KV_ZEVADU_EXPORT std::uint8_t KVSPARRENPLAN(kv::roofmod::TRoofGeneral* general, kv::roofmod::TRoofDetails* details,
                                            kv::roofmod::TRoofTimber* timber, kv::roofmod::TRoofSizes* sizes,
                                            double* wallDistance, double* topDistance) {
  if (!general || !details || !timber || !sizes || !wallDistance || !topDistance) return 0;
  // Comes before the QApplication test, so an unattended run gets its 1 without any Qt
  // application, and the records stay as passed.
  if (Setup().unattended) return 1;
  if (!QApplication::instance()) return 0;
  TValues values{*general, *details, *timber, *sizes, *wallDistance, *topDistance};
  TSparrenDialog dialog(values);
  if (dialog.exec() != QDialog::Accepted) return 0;
  *general = values.general;
  *details = values.details;
  *timber = values.timber;
  *sizes = values.sizes;
  *wallDistance = values.wallDistance;
  *topDistance = values.topDistance;
  return 1;
}

// Stays in force for later calls until 0 is passed.
KV_ZEVADU_EXPORT void KvSetUnattended(std::int32_t on) { Setup().unattended = on != 0; }
