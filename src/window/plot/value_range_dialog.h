// Asking for a plot's value range: from, to, or scaled to the data ("auto"). An interface the
// plot window asks, and its implementation with a small dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tovrik {

struct ValueRangeChoice {
  bool automatic = true;  // scaled to the data in view
  double from = 0;
  double to = 1;
};

class ValueRangeAsker {
 public:
  virtual ~ValueRangeAsker() = default;
  // Offers `current` for the values of `title` («Batt Voltage (V)»); nothing when cancelled.
  virtual std::optional<ValueRangeChoice> Ask(QWidget* parent, const QString& title,
                                              const ValueRangeChoice& current) = 0;
};

// The dialog: "From" and "To" (a decimal point or comma), and "Auto"; "OK" takes a range
// only when both are numbers and From lies below To, else it says why.
class ValueRangeDialog : public QDialog {
  Q_OBJECT

 public:
  ValueRangeDialog(const QString& title, const ValueRangeChoice& current,
                   QWidget* parent = nullptr);

  // The choice in the fields; nothing (and the reason shown) when it is no range.
  std::optional<ValueRangeChoice> Choice();

 private:
  QLineEdit* from_;
  QLineEdit* to_;
  QCheckBox* automatic_;
  QLabel* error_;
};

class DialogValueRangeAsker : public ValueRangeAsker {
 public:
  std::optional<ValueRangeChoice> Ask(QWidget* parent, const QString& title,
                                      const ValueRangeChoice& current) override;
};

}  // namespace tovrik
