/*
 * Puts a QWidget around the button model. Setters turn Qt texts and colours into the model's types
 * and forward them; the model answers through RepaintButton, ReleaseGroup and ButtonClicked, which
 * become a scheduled repaint, a round of the sibling widgets and the onClick callback. Painting
 * reads the model afresh each time and looks colour roles up in the current palette. On a left
 * press or release the model is told before onMouseDown or onMouseUp runs, so those callbacks see
 * the new state.
 */
#include <QtGui/QEnterEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

#include "shell/tool_windows/kv_button_qt.h"

namespace kv {
namespace {

// The result is a fixed colour without alpha, so one set this way no longer follows the palette.
TKVColor KVColorOf(const QColor& color) {
  return TKVColor::Rgb(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                       static_cast<std::uint8_t>(color.blue()));
}

// A view of the QString's own buffer, valid only while that string lives unchanged; use it within
// the call.
std::u16string_view Utf16Of(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString QStringOfUtf16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QPalette::ColorRole PaletteRoleOf(TKVColorRole role) {
  switch (role) {
    case TKVColorRole::btnFace: return QPalette::Button;
    // Mind the names: btnShadow is Qt's Dark, while Qt's Shadow serves windowFrame.
    case TKVColorRole::btnShadow: return QPalette::Dark;
    case TKVColorRole::btnHighlight: return QPalette::Light;
    case TKVColorRole::windowFrame: return QPalette::Shadow;
    case TKVColorRole::btnText: return QPalette::ButtonText;
    case TKVColorRole::highlightText: return QPalette::HighlightedText;
  }
  return QPalette::Button;
}

}  // namespace

// The model's constructor only stores the reference, so the half-built button gets no callback
// from it.
TKVButton::TKVButton(QWidget* parent) : QWidget(parent), model_(*this) {
  resize(75, 25);
}

TKVButton::~TKVButton() = default;

void TKVButton::SetCaption(const QString& caption) { model_.SetCaption(Utf16Of(caption)); }
QString TKVButton::Caption() const { return QStringOfUtf16(model_.Caption()); }
void TKVButton::SetButtonStyle(TKVButtonStyle style) { model_.SetButtonStyle(style); }
TKVButtonStyle TKVButton::ButtonStyle() const { return model_.ButtonStyle(); }
void TKVButton::SetDown(bool down) { model_.SetDown(down); }
bool TKVButton::Down() const { return model_.Down(); }
bool TKVButton::Sunken() const { return model_.Sunken(); }
void TKVButton::SetPrefix(const QString& prefix) { model_.SetPrefix(Utf16Of(prefix)); }
QString TKVButton::Prefix() const { return QStringOfUtf16(model_.Prefix()); }
void TKVButton::SetSplitRange(int range) { model_.SetSplitRange(range); }
int TKVButton::SplitRange() const { return model_.SplitRange(); }
void TKVButton::SetColorPrefix(const QColor& color) { model_.SetColorPrefix(KVColorOf(color)); }
void TKVButton::SetColorPrefixHighlight(const QColor& color) { model_.SetColorPrefixHighlight(KVColorOf(color)); }
void TKVButton::SetColorToggle(const QColor& color) { model_.SetColorToggle(KVColorOf(color)); }
void TKVButton::SetColorCaptionHighlight(const QColor& color) { model_.SetColorCaptionHighlight(KVColorOf(color)); }
void TKVButton::SetColor(const QColor& color) { model_.SetColor(KVColorOf(color)); }
void TKVButton::SetColorCaption(const QColor& color) { model_.SetColorCaption(KVColorOf(color)); }
void TKVButton::SetDimmed(bool dimmed) { model_.SetDimmed(dimmed); }
bool TKVButton::Dimmed() const { return model_.Dimmed(); }
void TKVButton::SetIdent(int ident) { model_.SetIdent(ident); }
int TKVButton::Ident() const { return model_.Ident(); }
void TKVButton::SetGroupIndex(int group) { model_.SetGroupIndex(group); }
int TKVButton::GroupIndex() const { return model_.GroupIndex(); }

void DrawKVBevel(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  p.setPen(topLeft);
  p.drawLine(r.left(), r.bottom(), r.left(), r.top());
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  // Drawn second, this colour takes the top right and bottom left corners, which both pairs of
  // lines cover.
  p.setPen(bottomRight);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

QColor ResolveKVColor(const QPalette& palette, const TKVColor& color) {
  if (color.fixed) return QColor::fromRgb(color.rgb);
  return palette.color(PaletteRoleOf(color.role));
}

QColor TKVButton::Resolve(const TKVColor& color) const { return ResolveKVColor(palette(), color); }

void TKVButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, Resolve(model_.FaceColor()));
  const QColor face = Resolve(TKVColor::Role(TKVColorRole::btnFace));
  const QColor shadow = Resolve(TKVColor::Role(TKVColorRole::btnShadow));
  const QColor highlight = Resolve(TKVColor::Role(TKVColorRole::btnHighlight));
  const QColor frame = Resolve(TKVColor::Role(TKVColorRole::windowFrame));
  // The bevel follows Sunken, the face ShowsToggledDown: a toggle that is up and being pressed
  // looks sunken on its normal face.
  if (model_.Sunken()) {
    DrawKVBevel(p, r, frame, highlight);
    DrawKVBevel(p, r, shadow, face);
  } else {
    DrawKVBevel(p, r, highlight, frame);
    DrawKVBevel(p, r, face, shadow);
  }

  p.setFont(font());
  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  // r has lost two pixels on each side by now. In a button 25 high it starts at 2 and is 21 high,
  // so a text 16 high begins at (21 - 16) / 2 + 2 - 1 = 3; a text too tall is pinned at 1.
  const int top = textHeight > r.height() ? 1 : (r.height() - textHeight) / 2 + r.top() - 1;
  const QString caption = Caption();
  const QString prefix = Prefix();
  // Each text is clipped to its own column, so a long caption never runs over the bevel.
  auto drawIn = [&](const QRect& column, const QString& text, const QColor& colour, int x, int down = 0) {
    if (column.isEmpty()) return;
    p.setClipRect(column);
    p.setPen(colour);
    p.drawText(QPoint(x, top + metrics.ascent() + down), text);
  };
  // Dimmed, or disabled, the caption is etched as disabled texts are on this face: grey with a light copy one
  // pixel below and right, so that it reads as out of reach and is still readable.
  auto drawCaption = [&](const QRect& column, int x) {
    // A toggle held down keeps its caption as it is: its face is the grey the etching uses.
    const bool dimmed = model_.Dimmed() || !isEnabled();
    if (!dimmed || model_.ShowsToggledDown()) return drawIn(column, caption, Resolve(model_.CaptionColor()), x);
    // The light copy goes first, so that the grey one covers it where they overlap.
    drawIn(column, caption, highlight, x + 1, 1);
    drawIn(column, caption, shadow, x);
  };
  if (prefix.isEmpty()) {
    const int width = metrics.horizontalAdvance(caption);
    // A caption too wide starts at the left edge, so its beginning is readable and its end is
    // clipped.
    const int x = width > r.width() ? r.left() : r.left() + (r.width() - width) / 2;
    drawCaption(r, x);
  } else {
    const int split = model_.SplitRange();
    // A QRect built from two points includes both. With a split range of 30 the prefix has columns
    // 7 to 29 and the caption starts at 35.
    const QRect prefixColumn(QPoint(r.left() + 5, r.top()), QPoint(split - 1, r.bottom()));
    const QRect captionColumn(QPoint(split + 5, r.top()), QPoint(r.right() - 5, r.bottom()));
    // Cutting with r keeps a split range beyond the button from drawing over the bevel.
    drawIn(prefixColumn & r, prefix, Resolve(model_.PrefixColor()), prefixColumn.left());
    drawCaption(captionColumn & r, captionColumn.left());
  }
}

void TKVButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.LeftPressed();
  if (onMouseDown) onMouseDown(*this, event->button(), event->position().toPoint());
}

void TKVButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Qt sends the release to the widget that took the press even if the pointer has left it, so the
  // position tells a click from a drag off.
  if (event->button() == Qt::LeftButton) model_.LeftReleased(rect().contains(at));
  if (onMouseUp) onMouseUp(*this, event->button(), at);
}

void TKVButton::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) onMouseMove(*this, event->position().toPoint());
}

void TKVButton::enterEvent(QEnterEvent*) {
  if (onMouseEnter) onMouseEnter(*this);
}

void TKVButton::leaveEvent(QEvent*) {
  if (onMouseLeave) onMouseLeave(*this);
}

// update() only schedules the paint, so several changes in a row can share one.
void TKVButton::RepaintButton() { update(); }

void TKVButton::ReleaseGroup(int group) {
  if (parentWidget() == nullptr) return;
  // findChildren casts through the meta-object, which this class does not extend: any sibling widget
  // would pass as a button, so each is checked by its C++ type.
  for (QWidget* sibling : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The button itself is among the children, so its own model goes along for GroupPressed to
    // tell the sender from the others.
    if (auto* other = dynamic_cast<TKVButton*>(sibling)) other->model_.GroupPressed(group, model_);
  }
}

void TKVButton::ButtonClicked() {
  if (onClick) onClick(*this);
}

}  // namespace kv
