// The "Limits..." dialog: see limits_dialog.h.
#include "window/plot/limits_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <charconv>

#include "config/conf_file.h"
#include "session/fs_path.h"
#include "window/dialog/checked_dialog.h"
#include "window/plot/plot_texts.h"

namespace tovrik {
namespace {

// The column headings, in the same order as the index k of fields_ and of the values array.
const char* const kLimitNames[] = {"red low", "yellow low", "yellow high", "red high"};

// An unset limit shows as an empty field. std::to_chars writes the shortest text that reads back
// as the same double.
QString NumberText(const std::optional<double>& value) {
  if (!value) return {};
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), *value);
  return QString::fromLatin1(digits.data(), result.ptr - digits.data());
}

}  // namespace

// Row 0 holds the headings. Channel c sits on row c + 1, with its title in column 0 and its four
// limits in columns 1 to 4.
LimitsDialog::LimitsDialog(ConfFiles files, const ChannelLimits& current, QWidget* parent)
    : QDialog(parent), files_(std::move(files)), limits_(current) {
  setObjectName(QStringLiteral("LimitsDialog"));
  setWindowTitle(tr("Limits"));
  auto* grid = new QGridLayout;
  for (std::size_t k = 0; k < 4; ++k) {
    grid->addWidget(new QLabel(tr(kLimitNames[k])), 0, static_cast<int>(k) + 1, Qt::AlignCenter);
  }
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    const int row = static_cast<int>(c) + 1;
    grid->addWidget(new QLabel(ChannelTitle(c)), row, 0);
    const ValueLimits& limits = current[c];
    const std::array<std::optional<double>, 4> values{limits.redLow, limits.yellowLow,
                                                      limits.yellowHigh, limits.redHigh};
    for (std::size_t k = 0; k < 4; ++k) {
      auto* edit = new QLineEdit(NumberText(values[k]));
      // Names each field by its channel and limit index, for example "limit_0_3".
      edit->setObjectName(QStringLiteral("limit_%1_%2").arg(c).arg(k));
      edit->setMaximumWidth(90);
      grid->addWidget(edit, row, static_cast<int>(k) + 1);
      fields_[c][k] = edit;
    }
  }
  auto* hint = new QLabel(tr("Below red low or above red high a value is red, between the red "
                             "and the yellow limit yellow; any limit may stay empty. Saved in "
                             "%1 as LIMITS_ keys.")
                              .arg(FromFsPath(files_.user)));
  hint->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(hint);
  // Save runs when "Save" is pressed, and error_ is the label its messages go to.
  error_ = AddCheckedEnding(*this, *layout, QDialogButtonBox::Save, [this] { return Save(); });
}

bool LimitsDialog::Save() {
  QStringList errors;
  ChannelLimits limits;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    QStringList texts;
    for (QLineEdit* edit : fields_[c]) {
      // The four texts are later joined with commas, so a decimal comma would split one value in
      // two: "6,8" would shift every later limit one place.
      texts << edit->text().trimmed().replace(u',', u'.');  // a decimal comma is meant too
    }
    // Four fields such as "6.8", "7", "", "8.4" become "6.8,7,,8.4" and go through the same parser
    // as a LIMITS_ value in the file.
    const std::optional<ValueLimits> parsed = ParseValueLimits(texts.join(u',').toStdString());
    if (!parsed) {
      errors << tr("%1: each limit is empty or a number, rising from red low to red high.")
                    .arg(ChannelTitle(c));
      // Every channel is still checked, so all bad rows are reported together.
      continue;
    }
    limits[c] = *parsed;
  }
  if (errors.isEmpty()) {
    if (files_.user.empty()) {
      errors << tr("There is no user's configuration folder to save the limits in.");
    } else {
      // Only the values of the file beside the program are read, so LimitsConfSettings can tell
      // which empty channels must keep an empty key.
      const ConfValues beside = ReadConf({files_.beside, {}}).values;
      const WriteResult written = UpdateConfFile(files_.user, LimitsConfSettings(limits, beside));
      if (!written.ok) {
        errors << FromFsPath(files_.user) + u' ' + QString::fromLocal8Bit(written.error.c_str());
      }
    }
  }
  ShowErrors(*error_, errors.join(u'\n'));
  if (!errors.isEmpty()) return false;
  // The limits and the signal change only after the file has been written, so limits() matches
  // what the file holds.
  limits_ = limits;
  emit limitsSaved(limits_);
  return true;
}

}  // namespace tovrik
