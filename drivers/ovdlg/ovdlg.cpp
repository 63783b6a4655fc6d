// OvDlg, our window and door dialog module: the window and door dialogs that edit a definition's
// parameters, and the viewer that shows a definition read-only with a front view of its geometry.
// The parameters live in the work folder's SYM_3D.PAR and in the construction module's window
// object (libovausb.so beside this module); lengths are shown and read through the program's
// callbacks, in its unit system, and kept in centimetres.
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/ovausb/module_ini.h"
#include "drivers/ovausb/ovausb_api.h"
#include "drivers/window_modules_abi.h"

// Shows modal dialogs over a parameter set and returns the button's meaning as a number. The
// window and door entries share RunWindowDialog: it reads parameters and colours from the file,
// lets TWindowDialog edit copies, and on acceptance writes the file and then the object. The
// viewer entry reads the same file, shows it with TFrontView and writes nothing. In unattended
// mode no dialog opens, but the editing path still writes back what it read. Otherwise a
// QApplication must already exist in the process.
#define KV_OVDLG_EXPORT extern "C" __attribute__((visibility("default")))

// The construction module's own entries (libovausb.so).
extern "C" {
// Declared by hand with C linkage: the linker matches the bare names, so a parameter changed on
// one side wouldn't be noticed when building. Keep these in step with the definitions.
void KvOvLeseParameter(const char* workFolder, std::int32_t kind, kv::winmod::TWindowParams* params);
std::int32_t KvOvSchreibeParameter(const char* workFolder, const kv::winmod::TWindowParams* params);
std::int32_t KvOvSetzeParameter(kv::winmod::THandle handle, const kv::winmod::TWindowParams* params);
std::int32_t KvOvPolyElemente(const kv::winmod::TWindowParams* params, kv::winmod::TPolyElementList* list);
void FreePolyElemente(kv::winmod::TPolyElementList* list);
}

namespace kv::ovdlg {
namespace {

using namespace kv::winmod;

// Dialog answers.
constexpr int kCancel = 0;
// 0 and 1 equal QDialog's Rejected and Accepted, so closing a dialog with Escape, which rejects
// it, comes out as kCancel.
constexpr int kAccepted = 1;
// Leaves without saving; the caller learns that the user wants to load another definition.
constexpr int kLoad = 3;
constexpr int kNew = 4;

// Settings that last between calls and apply to the whole module, not to one dialog.
struct TSetup {
  bool unattended = false;
  std::int32_t unit = 2;
};
TSetup& Setup() {
  static TSetup setup;
  return setup;
}

QString Utf8(const char* text) { return QString::fromUtf8(text); }

std::string ParFile(const TWindowModuleEnv& env) {
  // The folder is a fixed array, so the length is bounded by its size in case no terminator fits
  // in.
  std::string folder(env.workFolder, strnlen(env.workFolder, sizeof env.workFolder));
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "SYM_3D.PAR";
}

std::string WorkFolder(const TWindowModuleEnv& env) {
  return std::string(env.workFolder, strnlen(env.workFolder, sizeof env.workFolder));
}

struct TColours {
  int frame = 7, glass = 13, panel = 9;
};

TColours ReadColours(const TWindowModuleEnv& env) {
  const TModuleIni ini(ParFile(env));
  TColours c;
  // The file may hold any number, and the colour is later used as an index into a table of 256
  // entries.
  c.frame = std::clamp(ini.GetInt("Colors", "Frame", c.frame), 0, 255);
  c.glass = std::clamp(ini.GetInt("Colors", "Glas", c.glass), 0, 255);
  c.panel = std::clamp(ini.GetInt("Colors", "Panel", c.panel), 0, 255);
  return c;
}

void WriteColours(const TWindowModuleEnv& env, const TColours& c) {
  // Loads the file afresh, so it has to run after KvOvSchreibeParameter has saved; an object
  // opened earlier would put the old parameters back.
  TModuleIni ini(ParFile(env));
  ini.Set("Colors", "Frame", std::to_string(c.frame));
  ini.Set("Colors", "Glas", std::to_string(c.glass));
  ini.Set("Colors", "Panel", std::to_string(c.panel));
  ini.Save();
}

double UnitsPerCentimetre(const TWindowModuleEnv& env) {
  // A missing, negative or non-finite scale falls back to the constant, which also keeps the
  // division below from zero. At 1 mm per unit a centimetre is 10 units, at 25.4 mm about 0.3937.
  const double mm = env.millimetresPerUnit > 0 && std::isfinite(env.millimetresPerUnit) ? env.millimetresPerUnit
                                                                                          : kMillimetresPerUnit;
  return 10.0 / mm;
}

// A length field: shows centimetres in the program's format, reads them back through it.
class TLengthField {
 public:
  // Neither the edit nor the callbacks are owned; both must outlive the field. The callbacks are
  // expected as a pair, since Show asks for formatLength and Read for parseLength: with just one
  // of them, text and reading would differ in unit.
  TLengthField(QLineEdit* edit, const TWindowModuleCallbacks* f, double unitsPerCm) : edit_(edit), f_(f), k_(unitsPerCm) {}
  void Show(double cm) {
    if (f_ && f_->formatLength) {
      edit_->setText(QString::fromUtf8(f_->formatLength(cm * k_)));
    } else {
      edit_->setText(QString::number(cm, 'g', 10));
    }
  }
  // False when the text is no length above 0.
  bool Read(double& cm) const {
    const std::string text = edit_->text().toUtf8().toStdString();
    double units = 0;
    if (f_ && f_->parseLength) {
      if (!f_->parseLength(text.c_str(), &units)) return false;
      // Undoes the factor used by Show: 1000 units at 10 per centimetre give 100.
      cm = units / k_;
    } else {
      bool ok = false;
      cm = edit_->text().toDouble(&ok);
      if (!ok) return false;
    }
    // On a false return cm may already hold the refused value, so callers must not use it.
    return std::isfinite(cm) && cm > 0;
  }

 private:
  QLineEdit* edit_;
  const TWindowModuleCallbacks* f_;
  double k_;
};

QComboBox* ColourBox(const TModuleColourTable* table, int current, const char* name) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  // Starts at 1, so colour 0 isn't offered. The number is stored as the entry's data, because an
  // entry's position is one less than its colour.
  for (int n = 1; n < 256; ++n) {
    QString label = QString::number(n);
    if (table) {
      const TModuleColour& c = table->colours[n];
      const QString name = QString::fromUtf8(c.name, int(strnlen(c.name, sizeof c.name)));
      if (!name.trimmed().isEmpty()) label = name;
      QPixmap swatch(12, 12);
      // Table components have 16 bits and QColor takes 8: 65535 becomes 255.
      swatch.fill(QColor(c.red >> 8, c.green >> 8, c.blue >> 8));
      box->addItem(QIcon(swatch), label, n);
    } else {
      box->addItem(label, n);
    }
  }
  // A colour that isn't in the box gives -1 and selects the first entry, so a stored 0 appears as
  // colour 1.
  box->setCurrentIndex(std::max(0, box->findData(current)));
  return box;
}

QPushButton* Button(QHBoxLayout* row, const char* text, const char* name) {
  auto* b = new QPushButton(Utf8(text));
  b->setObjectName(name);
  // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press the
  // focused one instead of the one marked as default.
  b->setAutoDefault(false);
  row->addWidget(b);
  return b;
}

// ---- The window and door dialog ---------------------------------------------------------------

class TWindowDialog final : public QDialog {
 public:
  TWindowDialog(int kind, const TWindowParams& p, const TColours& colours, const TWindowModuleCallbacks* f,
                const TModuleColourTable* table, double unitsPerCm)
      : kind_(kind), params_(p), colours_(colours) {
    setWindowTitle(Utf8(kind == 2 ? "Dveře 3D" : "Okno 3D"));
    auto* form = new QFormLayout;
    const auto length = [&](const char* label, const char* name, double cm) {
      auto* edit = new QLineEdit;
      edit->setObjectName(name);
      // The name is more than the widget's object name: Accept uses it to decide which parameter
      // the value goes to, so a new field needs a matching line there.
      fields_.push_back({TLengthField(edit, f, unitsPerCm), name});
      fields_.back().field.Show(cm);
      form->addRow(Utf8(label), edit);
    };
    length("Šířka:", "width", p.width);
    length("Výška:", "height", p.height);
    // A door gets no sill field; its value travels through the dialog unchanged in params_.
    if (kind != 2) length("Parapet:", "sill", p.sill);
    length("Šířka rámu:", "frameWidth", p.frameWidth);
    length("Hloubka rámu:", "frameDepth", p.frameDepth);
    if (kind == 2) {
      type_ = new QComboBox;
      type_->setObjectName("doorType");
      type_->addItem(Utf8("Jednokřídlé"), 1);
      type_->addItem(Utf8("Dvoukřídlé"), 2);
      type_->addItem(Utf8("Plná deska"), 9);
      // Parameters from a window's file carry type 0, which isn't in the list; findData then gives
      // -1 and the single leaf is selected.
      type_->setCurrentIndex(std::max(0, type_->findData(p.doorType)));
      form->addRow(Utf8("Typ dveří:"), type_);
      length("Tloušťka desky:", "thick", p.thick);
    } else {
      casements_ = new QSpinBox;
      casements_->setObjectName("casements");
      casements_->setRange(1, 4);
      casements_->setValue(std::clamp(p.casements, 1, 4));
      form->addRow(Utf8("Počet křídel:"), casements_);
    }
    glazed_ = new QCheckBox(Utf8("Zasklení"));
    glazed_->setObjectName("glazed");
    glazed_->setChecked(p.glazed != 0);
    form->addRow(QString(), glazed_);
    frame_ = ColourBox(table, colours.frame, "frameColour");
    glass_ = ColourBox(table, colours.glass, "glassColour");
    panel_ = ColourBox(table, colours.panel, "panelColour");
    form->addRow(Utf8("Barva rámu:"), frame_);
    form->addRow(Utf8("Barva skla:"), glass_);
    form->addRow(Utf8("Barva výplně:"), panel_);
    error_ = new QLabel;
    error_->setObjectName("error");
    error_->setStyleSheet("color: #b00000");
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = Button(buttons, "OK", "ok");
    ok->setDefault(true);
    QPushButton* load = Button(buttons, "Načíst", "load");
    QPushButton* cancel = Button(buttons, "Storno", "cancel");
    // Goes through Accept and not straight to done, so the dialog stays open while an entry is
    // refused.
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(load, &QPushButton::clicked, this, [this] { done(kLoad); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addLayout(buttons);
  }
  const TWindowParams& Params() const { return params_; }
  const TColours& Colours() const { return colours_; }

 private:
  struct TNamedField {
    TLengthField field;
    std::string name;
  };
  void Accept() {
    // Works on a copy, so an entry refused halfway leaves params_ as it was.
    TWindowParams p = params_;
    for (const TNamedField& f : fields_) {
      double cm = 0;
      // Stops at the first field that isn't a length above 0; this holds for the sill as well.
      if (!f.field.Read(cm)) {
        error_->setText(Utf8("Zadejte kladnou délku."));
        return;
      }
      if (f.name == "width") p.width = cm;
      if (f.name == "height") p.height = cm;
      if (f.name == "sill") p.sill = cm;
      if (f.name == "frameWidth") p.frameWidth = cm;
      if (f.name == "frameDepth") p.frameDepth = cm;
      if (f.name == "thick") p.thick = cm;
    }
    // Two frame members must leave an opening between them: at width 100 and height 125 a frame of
    // 50 is refused, one of 49 passes.
    if (2 * p.frameWidth >= std::min(p.width, p.height)) {
      error_->setText(Utf8("Rám je širší než otvor."));
      return;
    }
    p.element = kind_ == 2 ? 2 : 1;
    // The type box exists for doors and the casement box for windows; the missing one is null and
    // its parameter keeps the value that came in.
    if (type_) p.doorType = type_->currentData().toInt();
    if (casements_) p.casements = casements_->value();
    p.glazed = glazed_->isChecked() ? 1 : 0;
    params_ = p;
    // The order must follow the members of TColours: frame, glass, panel.
    colours_ = {frame_->currentData().toInt(), glass_->currentData().toInt(), panel_->currentData().toInt()};
    done(kAccepted);
  }

  int kind_;
  TWindowParams params_;
  TColours colours_;
  std::vector<TNamedField> fields_;
  QComboBox* type_ = nullptr;
  QSpinBox* casements_ = nullptr;
  QCheckBox* glazed_ = nullptr;
  QComboBox *frame_ = nullptr, *glass_ = nullptr, *panel_ = nullptr;
  QLabel* error_ = nullptr;
};

std::int32_t RunWindowDialog(int kind, THandle* handle, const TWindowModuleEnv* env, const TWindowModuleCallbacks* f,
                             const TModuleColourTable* colours) {
  if (!handle || !env) return kCancel;
  const std::string folder = WorkFolder(*env);
  TWindowParams p;
  KvOvLeseParameter(folder.c_str(), kind, &p);
  // The dialog's kind overrules the element named in the file, so the door dialog saves a door
  // even over a window's file.
  p.element = kind == 2 ? 2 : 1;
  TColours c = ReadColours(*env);
  // Unattended, the values just read go straight on to the writing below, with no QApplication
  // needed.
  if (!Setup().unattended) {
    if (!QApplication::instance()) return kCancel;
    TWindowDialog dialog(kind, p, c, f, colours, UnitsPerCentimetre(*env));
    const int answer = dialog.exec();
    // Every answer but OK returns before anything is written, so edits made before pressing load
    // are dropped.
    if (answer != kAccepted) return answer == kLoad ? kLoad : kCancel;
    p = dialog.Params();
    c = dialog.Colours();
  }
  // The file comes before the object. The handle is passed on as it is; an unknown one changes no
  // object.
  KvOvSchreibeParameter(folder.c_str(), &p);
  WriteColours(*env, c);
  KvOvSetzeParameter(*handle, &p);
  return kAccepted;
}

// ---- The viewer -------------------------------------------------------------------------------

// The front view: every group's faces seen from the front, width to the right, height up.
class TFrontView final : public QWidget {
 public:
  // Copies the outlines out of the geometry block and frees it before returning, so painting
  // doesn't depend on the block. If no geometry comes back, the view stays a white area.
  explicit TFrontView(const TWindowParams& p, const TColours& colours, const TModuleColourTable* table)
      : colours_(colours), table_(table) {
    setObjectName("frontView");
    setMinimumSize(260, 260);
    TPolyElementList list{};
    if (!KvOvPolyElemente(&p, &list)) return;
    const auto* block = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(list.block));
    for (std::int32_t g = 0; g < list.groupCount; ++g) {
      TPolyGroup group;
      std::memcpy(&group, block + list.groupArray + std::size_t(g) * sizeof group, sizeof group);
      TShape shape;
      shape.material = group.material;
      for (std::int32_t i = 0; i < group.vertexCount; ++i) {
        TPolyVertex v;
        // Vertex positions count through the whole list, so the group's first vertex is added;
        // memcpy avoids relying on the block's alignment.
        std::memcpy(&v, block + list.vertexArray + std::size_t(group.firstVertex + i) * sizeof v, sizeof v);
        // Turns x back into the width measure, so a point stored at -6 is drawn at 6. Depth is
        // dropped, as the view looks along it.
        shape.a.push_back(QPointF(-v.a[0], v.a[1]));
        shape.b.push_back(QPointF(-v.b[0], v.b[1]));
      }
      shapes_.push_back(shape);
    }
    FreePolyElemente(&list);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QRectF box;
    for (const TShape& s : shapes_)
      for (const QPointF& p : s.a + s.b) box = box.united(QRectF(p, QSizeF(1e-9, 1e-9)));
    // Without shapes there is nothing to scale, and the divisions below would be by zero.
    if (box.isEmpty()) return;
    // Leaves 10 pixels on each side and takes the smaller factor so both directions fit: a 280 by
    // 270 widget and a 100 by 125 window give 2.6 and 2.0, so 2.0 is used.
    const double scale = std::min((width() - 20) / box.width(), (height() - 20) / box.height());
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the lower left corner of the centred drawing. The next step flips y so
    // that heights grow upwards; the last shifts the smallest coordinates to the origin, top()
    // being the lowest y here.
    painter.translate(10 + (width() - 20 - box.width() * scale) / 2, height() - 10 - (height() - 20 - box.height() * scale) / 2);
    painter.scale(scale, -scale);
    painter.translate(-box.left(), -box.top());
    // Glass and panels first, the frame over them.
    for (int pass = 0; pass < 2; ++pass) {
      for (const TShape& s : shapes_) {
        // Whatever is neither glass nor panel counts as frame, so an unknown material is painted
        // in the second pass in the frame's colour.
        const bool frame = s.material != kMaterialGlass && s.material != kMaterialPanel && s.material != kMaterialPanel2;
        if (frame != (pass == 1)) continue;
        const int n = s.material == kMaterialGlass ? colours_.glass : frame ? colours_.frame : colours_.panel;
        QColor colour = Colour(n);
        if (s.material == kMaterialGlass) colour.setAlpha(140);
        QPolygonF outline;
        // A and B are needed together: for a prism each one alone is a line in this view, with A
        // at one end of the width and B at the other. The bounding rectangle of both is the
        // visible face.
        for (int i = 0; i < s.a.size(); ++i) outline << s.a[i] << s.b[i];
        // Width 0 makes a cosmetic pen, one pixel wide whatever the painter's scale.
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(colour);
        painter.drawPolygon(outline.boundingRect());
      }
    }
  }

 private:
  // The entries of a and b with the same index belong to one vertex pair.
  struct TShape {
    std::int32_t material = 0;
    QVector<QPointF> a, b;
  };
  QColor Colour(int n) const {
    // Grey stands in when there is no table or the number lies outside it.
    if (!table_ || n < 0 || n > 255) return QColor(200, 200, 200);
    const TModuleColour& c = table_->colours[n];
    return QColor(c.red >> 8, c.green >> 8, c.blue >> 8);
  }
  std::vector<TShape> shapes_;
  TColours colours_;
  const TModuleColourTable* table_;
};

QString LengthText(const TWindowModuleCallbacks* f, double cm, double unitsPerCm) {
  // Converts to program units before formatting; without the callback the centimetres are shown
  // with their unit.
  if (f && f->formatLength) return QString::fromUtf8(f->formatLength(cm * unitsPerCm));
  return QString::number(cm, 'g', 10) + " cm";
}

class TViewerDialog final : public QDialog {
 public:
  TViewerDialog(const TWindowParams& p, const TColours& colours, const TWindowModuleCallbacks* f, double unitsPerCm) {
    setWindowTitle(Utf8("Prohlížeč symbolu"));
    auto* form = new QFormLayout;
    const auto row = [&](const char* label, const QString& value) {
      auto* l = new QLabel(value);
      l->setTextInteractionFlags(Qt::TextSelectableByMouse);
      form->addRow(Utf8(label), l);
    };
    row("Prvek:", Utf8(p.element == 2 ? "Dveře" : "Okno"));
    row("Šířka:", LengthText(f, p.width, unitsPerCm));
    row("Výška:", LengthText(f, p.height, unitsPerCm));
    row("Šířka rámu:", LengthText(f, p.frameWidth, unitsPerCm));
    row("Hloubka rámu:", LengthText(f, p.frameDepth, unitsPerCm));
    if (p.element == 2) {
      row("Typ dveří:", Utf8(p.doorType == 2 ? "Dvoukřídlé" : p.doorType == 9 ? "Plná deska" : "Jednokřídlé"));
    } else {
      row("Počet křídel:", QString::number(p.casements));
    }
    auto* buttons = new QHBoxLayout;
    QPushButton* edit = Button(buttons, "Upravit", "edit");
    edit->setDefault(true);
    QPushButton* load = Button(buttons, "Načíst", "load");
    QPushButton* fresh = Button(buttons, "Nový", "new");
    QPushButton* cancel = Button(buttons, "Storno", "cancel");
    // Accepted means here that the user wants to edit; the viewer itself changes nothing and
    // leaves opening the editor to its caller.
    connect(edit, &QPushButton::clicked, this, [this] { done(kAccepted); });
    connect(load, &QPushButton::clicked, this, [this] { done(kLoad); });
    connect(fresh, &QPushButton::clicked, this, [this] { done(kNew); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    // Takes the table pointer as it is at this moment, so table_ must be set before the dialog is
    // constructed.
    top->addWidget(new TFrontView(p, colours, table_), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
  }
  // The colours the front view paints with.
  static inline const TModuleColourTable* table_ = nullptr;
};

// The colour table the viewer paints with: the program's standard sixteen, the rest grey.
const TModuleColourTable& ViewerColours() {
  // Built once on first use and kept until the program ends, so the front view may hold a pointer
  // to it.
  static TModuleColourTable table = [] {
    TModuleColourTable t{};
    static const int rgb[16][3] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},   {0, 255, 255}, {0, 0, 255},
                                   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}, {128, 0, 0}, {128, 128, 0},
                                   {0, 128, 0},   {0, 128, 128}, {0, 0, 128},   {128, 0, 128}};
    for (int n = 0; n < 256; ++n) {
      const int* c = n < 16 ? rgb[n] : rgb[8];
      // Widens 8 bits to 16 so that the full value stays full: 255 becomes 65535 and 128 becomes
      // 32896, and the shift by 8 when painting gives 255 and 128 again.
      t.colours[n].red = std::uint16_t(c[0] * 257);
      t.colours[n].green = std::uint16_t(c[1] * 257);
      t.colours[n].blue = std::uint16_t(c[2] * 257);
    }
    return t;
  }();
  return table;
}

}  // namespace
}  // namespace kv::ovdlg

using namespace kv::ovdlg;

KV_OVDLG_EXPORT void DialogSetzeMassEinheit(std::int32_t unit) { Setup().unit = unit; }

KV_OVDLG_EXPORT std::int32_t KV_FensterDialog(std::uintptr_t, THandle* handle, const TWindowCallbacks9*,
                                              const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions,
                                              const TModuleColourTable* colours) {
  return RunWindowDialog(1, handle, env, functions, colours);
}

KV_OVDLG_EXPORT std::int32_t KV_TuerDialog(std::uintptr_t, THandle* handle, const TWindowCallbacks9*,
                                           const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions,
                                           const TModuleColourTable* colours) {
  return RunWindowDialog(2, handle, env, functions, colours);
}

KV_OVDLG_EXPORT std::int32_t KV_ViewerDialog(std::uintptr_t, const TWindowCallbacks9*, const TWindowModuleEnv* env,
                                             const TWindowModuleCallbacks* functions) {
  if (!env) return kCancel;
  // Comes before the QApplication check so that an unattended run without a user interface is
  // answered as accepted.
  if (Setup().unattended) return kAccepted;
  if (!QApplication::instance()) return kCancel;
  const std::string folder = WorkFolder(*env);
  const TModuleIni ini(ParFile(*env));
  TWindowParams p;
  // The viewer has no kind of its own and takes it from the file, with a window as the fallback.
  KvOvLeseParameter(folder.c_str(), ini.GetInt("Basics", "Element", 1), &p);
  // Has to precede the dialog, whose constructor passes the pointer on to the front view.
  TViewerDialog::table_ = &ViewerColours();
  TViewerDialog dialog(p, ReadColours(*env), functions, UnitsPerCentimetre(*env));
  return dialog.exec();
}

// Stays in force for later dialogs until it is called again with 0.
KV_OVDLG_EXPORT void KvSetUnattended(std::int32_t on) { Setup().unattended = on != 0; }

#define KV_OVDLG_UNUSED(name) \
  KV_OVDLG_EXPORT std::int32_t name() { return 0; }
KV_OVDLG_UNUSED(FensterGetBitmapIDs)
KV_OVDLG_UNUSED(DachFensterGetBitmapIDs)
KV_OVDLG_UNUSED(FensterPromptDialog)
KV_OVDLG_UNUSED(FensterKavrelPromptDialog)
