// The record browser: see record_browser.h.
#include "window/record_browser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>

#include "window/browser_text.h"
#include "window/controls.h"

namespace tovrik {
namespace {

// Scroll bar maximum until the first SetCount or Grow replaces it with the record count.
constexpr int kInitialScrollMaximum = 32767;

// QScrollBar values are int, so a count or position above INT_MAX is clamped to INT_MAX rather
// than wrapping: 3,000,000,000 becomes 2,147,483,647.
int ScrollValue(std::size_t value) {
  return static_cast<int>(
      std::min<std::size_t>(value, static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

// True for the menu bar itself and for any widget whose parent chain reaches one.
bool InMenuBar(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (qobject_cast<const QMenuBar*>(widget) != nullptr) return true;
  }
  return false;
}

}  // namespace

// The browser is a child of `client` and is deleted with it. The application-wide event filter
// sees every key press in the program, and BrowseByKey narrows that to this window.
RecordBrowser::RecordBrowser(QWidget* client) : QObject(client) {
  const QFont regular = ClassicFont(kWindowPoints);
  positionBox_ = MakeTextBox(client, QStringLiteral("Text2"), regular, false);
  positionBox_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetColour(positionBox_, QPalette::Text,
            QApplication::palette("QMenu").color(QPalette::WindowText));
  // Wider than the classic 975 twips, into the status line's room: "#1000000 / 1000000" fits.
  PlaceTwips(positionBox_, 6600, 5880, 2175, 285);
  FitWidest(positionBox_, QStringLiteral("#1000000 / 1000000"), TextRoom(*positionBox_));
  scrollBar_ = new QScrollBar(Qt::Horizontal, client);
  scrollBar_->setObjectName(QStringLiteral("HScroll1"));
  // Positions are 1-based: value n shows record n-1, and the minimum stays 1.
  scrollBar_->setRange(1, kInitialScrollMaximum);
  scrollBar_->setValue(1);
  scrollBar_->setSingleStep(1);
  scrollBar_->setPageStep(1);
  scrollBar_->setTracking(false);  // the record follows the thumb when it is let go
  PlaceTwips(scrollBar_, 8880, 5880, 1335, 375);
  // Every change of value, whether from the bar, MoveTo or a key, shows the position and emits
  // positionChanged.
  connect(scrollBar_, &QScrollBar::valueChanged, this, &RecordBrowser::Refresh);
  qApp->installEventFilter(this);
}

RecordBrowser::~RecordBrowser() { qApp->removeEventFilter(this); }

void RecordBrowser::SetCount(std::size_t count, bool fromFirst) {
  count_ = count;
  {
    const QSignalBlocker blocker(scrollBar_);  // the position is shown below
    // The maximum is at least 1, so the range never turns empty. With 0 records the range is 1..1
    // and shownIndex gives nothing.
    scrollBar_->setMaximum(ScrollValue(std::max<std::size_t>(count, 1)));
    if (fromFirst) scrollBar_->setValue(1);
  }
  // The blocker above stops a clamped or reset value from refreshing, so this runs exactly once,
  // even when the value did not change.
  Refresh();
}

void RecordBrowser::Grow(std::size_t first, std::size_t count) {
  // The bar follows only when it is not being dragged and either no records were there before or
  // it stood on the old last one, whose position equals `first`. With 10 records at value 10,
  // Grow(10, 15) moves it to 15; at value 7 it stays on 7.
  const bool follow =
      !scrollBar_->isSliderDown() && (first == 0 || scrollBar_->value() == ScrollValue(first));
  count_ = count;
  {
    const QSignalBlocker blocker(scrollBar_);  // shown once below
    scrollBar_->setMaximum(ScrollValue(std::max<std::size_t>(count, 1)));
    if (follow) scrollBar_->setValue(scrollBar_->maximum());
  }
  Refresh();
}

void RecordBrowser::MoveTo(std::size_t index) {
  // Ignored while disabled or out of range. Index 4 sets value 5, and Refresh runs through
  // valueChanged only if the value changes.
  if (!scrollBar_->isEnabled() || index >= count_) return;
  scrollBar_->setValue(ScrollValue(index + 1));
}

std::optional<std::size_t> RecordBrowser::shownIndex() const {
  const int position = scrollBar_->value();
  // With no records the bar still reads 1, which is greater than count_ 0, so nothing is shown.
  if (position < 1 || static_cast<std::size_t>(position) > count_) return std::nullopt;
  return static_cast<std::size_t>(position - 1);
}

void RecordBrowser::SetBrowsable(bool browsable) { scrollBar_->setEnabled(browsable); }

void RecordBrowser::ShowText(const QString& text) { positionBox_->setText(text); }

void RecordBrowser::Refresh() {
  if (count_ == 0) {
    positionBox_->clear();
  } else {
    // PositionText gets the 1-based position and the count; positionChanged is emitted even when
    // the box is cleared.
    positionBox_->setText(PositionText(scrollBar_->value(), static_cast<qint64>(count_)));
  }
  emit positionChanged();
}

bool RecordBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && BrowseByKey(watched, *static_cast<QKeyEvent*>(event))) {
    // A consumed key press is not delivered to the focused widget.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Left/Right, Page Up/Down, Home/End without modifiers, sent to any widget of this window
// but the menu bar (which steps through its menus with them): the browser moves.
bool RecordBrowser::BrowseByKey(QObject* watched, const QKeyEvent& key) {
  const auto* widget = qobject_cast<const QWidget*>(watched);
  if (widget == nullptr || widget->window() != scrollBar_->window() || InMenuBar(widget)) {
    return false;
  }
  // The keypad flag is ignored so number-pad keys browse too; any other modifier, such as Shift or
  // Ctrl, leaves the key to the widget.
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const std::optional<qint64> target =
      BrowserKeyTarget(key.key(), scrollBar_->value(), static_cast<qint64>(count_));
  if (!target) return false;
  // While disabled the key is still consumed, so it neither moves the position nor reaches the
  // focused widget.
  if (scrollBar_->isEnabled()) scrollBar_->setValue(static_cast<int>(*target));
  return true;
}

}  // namespace tovrik
