// The record browser: the scroll bar that steps through the records, the position box that
// shows where it stands (and a load's progress), and the keys that move it from anywhere in
// the window.
#pragma once

#include <QObject>
#include <cstddef>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace tovrik {

class RecordBrowser : public QObject {
  Q_OBJECT

 public:
  // Puts its controls in the bottom right corner of the window's client area and takes the
  // window's browser keys.
  explicit RecordBrowser(QWidget* client);
  ~RecordBrowser() override;

  // The number of records changed: the scroll bar's range follows and the position is shown;
  // `fromFirst` moves it to the first record.
  void SetCount(std::size_t count, bool fromFirst = false);
  // Records were appended to `count`, the first new one at `first`: the position follows to
  // the last record while it stood on the last one before.
  void Grow(std::size_t first, std::size_t count);
  // Moves to record `index` (from 0).
  void MoveTo(std::size_t index);
  // The record shown (from 0), if any.
  std::optional<std::size_t> shownIndex() const;
  // While disabled the position is kept and neither the scroll bar nor the keys move it.
  void SetBrowsable(bool browsable);
  // A text in the position box (a load's progress), or empty.
  void ShowText(const QString& text);
  QScrollBar* scrollBar() const { return scrollBar_; }

 signals:
  // The position moved or the records changed: the record at the position should be shown.
  void positionChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  bool BrowseByKey(QObject* watched, const QKeyEvent& key);

  std::size_t count_ = 0;
  QLineEdit* positionBox_;  // Text2
  QScrollBar* scrollBar_;   // HScroll1
};

}  // namespace tovrik
