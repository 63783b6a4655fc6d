#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/dialogs/info_dialog_qt.h"
#include "shell/startup/version_texts.h"

namespace kv {
namespace {

// The logo is drawn in a square of this many units and scaled to the panel, so that a panel of
// another size shows the same picture.
constexpr double kInfoLogoDesign = 280.0;
constexpr int kInfoPageMargin = 14;
constexpr int kInfoButtonWidth = 75;
constexpr int kInfoMakerWidth = 150;
constexpr int kInfoMakerHeight = 36;

const QColor kInfoInk(0x1d, 0x3b, 0x5e);
const QColor kInfoAccent(0xf0, 0xa5, 0x41);
const QColor kInfoPaper(0xf4, 0xf7, 0xfb);

// The lettering of the marks: bold and spaced out.
QFont InfoMarkFont(int pixelSize, double spacing) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// The program's mark: a house drawn as an elevation on blueprint paper, dimensioned the way a
// plan is, over the program's name.
QPixmap InfoLogoPixmap(int size) {
  QPixmap pixmap(size, size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kInfoLogoDesign, size / kInfoLogoDesign);

  QLinearGradient paper(0, 0, 0, kInfoLogoDesign);
  paper.setColorAt(0, QColor(0x24, 0x4a, 0x75));
  paper.setColorAt(1, QColor(0x10, 0x24, 0x3d));
  p.fillRect(QRectF(0, 0, kInfoLogoDesign, kInfoLogoDesign), paper);
  p.setPen(QPen(QColor(255, 255, 255, 24), 1));
  for (double at = 10; at < kInfoLogoDesign; at += 20) {
    p.drawLine(QLineF(at, 0, at, kInfoLogoDesign));
    p.drawLine(QLineF(0, at, kInfoLogoDesign, at));
  }

  // Ground, roof, walls with a chimney, the door and two windows.
  p.setPen(QPen(kInfoAccent, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QLineF(40, 190, 240, 190));
  const QPen wall(kInfoPaper, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(wall);
  p.drawPolyline(QPolygonF({{50, 116}, {140, 42}, {230, 116}}));
  p.drawPolyline(QPolygonF({{182, 76.5}, {182, 58}, {202, 58}, {202, 93}}));
  p.drawPolyline(QPolygonF({{74, 104}, {74, 190}, {206, 190}, {206, 104}}));
  p.drawPolyline(QPolygonF({{124, 190}, {124, 142}, {156, 142}, {156, 190}}));
  p.setPen(QPen(kInfoPaper, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  for (const double left : {90.0, 168.0}) {
    const QRectF window(left, 130, 24, 24);
    p.drawRect(window);
    p.drawLine(QLineF(window.center().x(), window.top(), window.center().x(), window.bottom()));
    p.drawLine(QLineF(window.left(), window.center().y(), window.right(), window.center().y()));
  }

  // The width of the house as a dimension: extension lines, the line and its slash ticks.
  p.setPen(QPen(kInfoAccent, 1.5));
  p.drawLine(QLineF(74, 196, 74, 214));
  p.drawLine(QLineF(206, 196, 206, 214));
  p.drawLine(QLineF(66, 208, 214, 208));
  p.setPen(QPen(kInfoAccent, 2.5));
  p.drawLine(QLineF(69, 213, 79, 203));
  p.drawLine(QLineF(201, 213, 211, 203));

  p.setFont(InfoMarkFont(34, 5));
  p.setPen(kInfoPaper);
  p.drawText(QRectF(0, 222, kInfoLogoDesign, 46), Qt::AlignCenter, "KAVREL");
  return pixmap;
}

// The maker's mark: a stepped block beside its name.
QPixmap InfoMakerPixmap() {
  QPixmap pixmap(kInfoMakerWidth, kInfoMakerHeight);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kInfoInk);
  p.drawRect(QRectF(2, 22, 8, 12));
  p.drawRect(QRectF(12, 12, 8, 22));
  p.setBrush(kInfoAccent);
  p.drawRect(QRectF(22, 2, 8, 32));
  p.setFont(InfoMarkFont(15, 2));
  p.setPen(kInfoInk);
  p.drawText(QRectF(38, 0, kInfoMakerWidth - 38, kInfoMakerHeight), Qt::AlignLeft | Qt::AlignBottom, "MORVALIN");
  return pixmap;
}

QLabel* InfoLabel(QWidget* parent, const char* name, const QString& text, int pixelSize, bool bold, QColor colour) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

class TDlgKavrelInfo final : public QDialog {
 public:
  TDlgKavrelInfo(const TInfoDialogState& state, QWidget* owner) : QDialog(owner) {
    setObjectName("DlgKavrelInfo");
    setWindowTitle(QString::fromStdString(state.caption));
    setFixedSize(state.clientWidth, state.clientHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    logo_ = new QWidget(this);
    logo_->setObjectName("PLogo");
    logo_->setFixedSize(state.logoSize, state.logoSize);
    auto* image = new QLabel(logo_);
    image->setObjectName("ImgLogo");
    image->setPixmap(InfoLogoPixmap(state.logoSize));
    image->setGeometry(0, 0, state.logoSize, state.logoSize);
    row->addWidget(logo_, 0, Qt::AlignTop);

    page_ = new QWidget(this);
    page_->setObjectName("PPage");
    page_->setAutoFillBackground(true);
    QPalette paper = page_->palette();
    paper.setColor(QPalette::Window, Qt::white);
    page_->setPalette(paper);
    row->addWidget(page_, 1);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(kInfoPageMargin, kInfoPageMargin, kInfoPageMargin, kInfoPageMargin);
    column->setSpacing(4);
    column->addWidget(InfoLabel(page_, "LProduct", "KAVREL™", 30, true, kInfoInk));
    column->addWidget(InfoLabel(page_, "LSubtitle", "architektonický CAD", 13, false, Qt::darkGray));
    column->addSpacing(18);
    auto* maker = new QLabel(page_);
    maker->setObjectName("ImgMaker");
    maker->setPixmap(InfoMakerPixmap());
    column->addWidget(maker);
    column->addStretch(1);

    auto* version = new QHBoxLayout;
    version->setSpacing(6);
    version->addWidget(
        InfoLabel(page_, "LVers", QString::fromStdString(state.versionLabel), 13, false, Qt::darkGray));
    version->addWidget(
        InfoLabel(page_, "LVersNo", QString::fromStdString(state.versionText), 13, true, kInfoInk));
    version->addStretch(1);
    column->addLayout(version);
    column->addSpacing(10);

    auto* ok = new QPushButton(QString::fromStdString(state.okText), page_);
    ok->setObjectName("BtnOk");
    ok->setDefault(true);
    ok->setFixedWidth(kInfoButtonWidth);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);

    // The form's timer closes it when something starts it; nothing here does.
    auto* timer = new QTimer(this);
    timer->setObjectName("Timer1");
    connect(timer, &QTimer::timeout, this, &QWidget::close);
  }

  // The splash: the logo panel alone, borderless. It is never activated, so that it takes no
  // keys from the windows of the start.
  void ReduceToLogo() {
    page_->hide();
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(logo_->size());
  }

 private:
  QWidget* logo_ = nullptr;
  QWidget* page_ = nullptr;
};

// The window with its frame in the middle of the screen's free area.
void CentreOnScreen(QWidget& window, const QScreen* screen) {
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  window.winId();  // the frame's margins are known once the platform window exists
  const QSize outer = window.size().grownBy(window.windowHandle()->frameMargins());
  const QRect area = screen->availableGeometry();
  window.move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

// Deleted by ReleaseSplash; a QPointer, so that a window freed some other way is not freed twice.
QPointer<TDlgKavrelInfo>& SplashState() {
  static QPointer<TDlgKavrelInfo> splash;
  return splash;
}

}  // namespace

std::unique_ptr<QDialog> NewInfoDialog(const TInfoDialogState& state, QWidget* owner) {
  return std::make_unique<TDlgKavrelInfo>(state, owner);
}

void ShowInfoDialog(QWidget* owner, TEditingStamps stamps, const TMinuteClock& clock) {
  RunEditingPause(clock, stamps, [owner] {
    const std::unique_ptr<QDialog> dialog = NewInfoDialog(MakeInfoDialogState(VersionNumbers()), owner);
    CentreOnScreen(*dialog, owner != nullptr ? owner->screen() : nullptr);
    dialog->exec();
  });
}

void ShowSplash() {
  if (SplashState() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  auto* splash = new TDlgKavrelInfo(MakeInfoDialogState(VersionNumbers()), nullptr);
  splash->ReduceToLogo();
  CentreOnScreen(*splash, nullptr);
  SplashState() = splash;
  splash->show();
  splash->repaint();
  // The start runs before the event loop: the window must reach the screen now.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReleaseSplash() { delete SplashState().data(); }

}  // namespace kv
