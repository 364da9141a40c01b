// The beacon panel: see beacon_panel.h.
#include "window/beacon_panel.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>

#include "layout/classic_layout.h"
#include "window/browser_text.h"
#include "window/controls.h"

namespace tovrik {
namespace {

// Grid positions of the channel controls, by column and by row.
constexpr std::array<int, 3> kOptionLeft = {120, 3480, 6840};
// Each column stands 3360 twips right of the one before it, the same step that the option and unit
// columns use.
constexpr std::array<int, 3> kValueLeft = {2040, 5400, 8760};
constexpr std::array<int, 3> kUnitLeft = {2880, 6240, 9600};
// kRowTop has three rows, so the grid has room for at most nine channels.
constexpr std::array<int, 3> kRowTop = {240, 480, 720};

// Highlight paints the chosen channel's value box in this colour and every other box white.
const QColor kChosenValueColour(255, 255, 192);
const QColor kOtherValueColour(255, 255, 255);
const QColor kCallsignText(0, 0, 192);

}  // namespace

// The controls are built and placed in twips inside a fixed 10305 by 1575 twip panel.
// FitWidestTexts runs last because it needs their final widths and fonts.
BeaconPanel::BeaconPanel(QWidget* client) : QWidget(client) {
  setObjectName(QStringLiteral("BeaconPanel"));
  setGeometry(FromTwips(0, 0, 10305, 1575));
  const QFont regular = ClassicFont(kWindowPoints);
  const QFont bold = ClassicFont(kWindowPoints, true);

  grid_ = MakeControl<QGroupBox>(this, QStringLiteral("Frame2"), bold);
  grid_->setTitle(QStringLiteral("Beacon"));
  SetColour(grid_, QPalette::WindowText, kGreyText);
  PlaceTwips(grid_, 120, 120, 10095, 1095);
  channelGroup_ = new QButtonGroup(this);
  // Channel i goes in column i % 3 and row i / 3. For example, i = 4 lands in column 1, row 1,
  // with its option at 3480, its value at 5400 and its unit at 6240, all at top 480.
  for (int i = 0; i < int{kChannelCount}; ++i) {
    const auto column = static_cast<std::size_t>(i % 3);
    const auto row = static_cast<std::size_t>(i / 3);
    const QString index = QString::number(i);
    auto* button = MakeControl<QRadioButton>(grid_, QStringLiteral("Option1_") + index, regular);
    PlaceTwips(button, kOptionLeft[column], kRowTop[row], 1815, 255);
    // The button id is the channel index, so idClicked hands the index straight to channelChosen.
    channelGroup_->addButton(button, i);
    channelButtons_[i] = button;
    valueBoxes_[i] = MakeTextBox(grid_, QStringLiteral("Text1_") + index, regular, true);
    PlaceTwips(valueBoxes_[i], kValueLeft[column], kRowTop[row], 735, 285);
    unitLabels_[i] = MakeLabel(grid_, QStringLiteral("Label2_") + index, {}, regular);
    PlaceTwips(unitLabels_[i], kUnitLeft[column], kRowTop[row], 375, 255);
  }

  callsigns_ = MakeLabel(this, QStringLiteral("Label1"), {}, bold);
  SetColour(callsigns_, QPalette::WindowText, kCallsignText);
  PlaceTwips(callsigns_, 120, 1320, 1815, 255);
  PlaceTwips(MakeLabel(this, QStringLiteral("Label4"), QStringLiteral("OBC Time"), regular), 3840,
             1320, 975, 255);
  obcTime_ = MakeLabel(this, QStringLiteral("Label3"), {}, bold);
  PlaceTwips(obcTime_, 4920, 1320, 2295, 255);
  PlaceTwips(MakeLabel(this, QStringLiteral("Label5"), QStringLiteral("RX Time"), regular), 7320,
             1320, 975, 255);
  rxTime_ = MakeLabel(this, QStringLiteral("Label6"), {}, bold);
  PlaceTwips(rxTime_, 8400, 1320, 1815, 255);

  // Only a user click emits idClicked. The setChecked call in Highlight does not emit it, so
  // choosing a channel in code does not send channelChosen back.
  connect(channelGroup_, &QButtonGroup::idClicked, this, &BeaconPanel::channelChosen);
  FitWidestTexts();
}

// Every text the panel can show fits whole: in a face wider than the one the layout was
// drawn for, the controls' fonts are narrowed to their widest text.
void BeaconPanel::FitWidestTexts() {
  // Values are measured with the current locale's decimal point.
  const QString separator = QLocale().decimalPoint();
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    FitWidest(channelButtons_[i], Latin1(kChannels[i].caption), CaptionRoom(*channelButtons_[i]));
    FitWidest(unitLabels_[i], Latin1(kChannels[i].unit), unitLabels_[i]->width());
    const QFontMetrics metrics(valueBoxes_[i]->font());
    QString widest;
    // All 256 raw bytes go through ConvertChannel, so the widest value the channel can ever show
    // is measured. The search starts from an empty text of width 0, and a strict greater-than
    // keeps the first of equally wide texts.
    for (int raw = 0; raw < 256; ++raw) {
      const QString text = ValueText(ConvertChannel(i, static_cast<std::uint8_t>(raw)), separator);
      if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest)) widest = text;
    }
    FitWidest(valueBoxes_[i], widest, TextRoom(*valueBoxes_[i]));
  }
  // Fixed sample texts in the longest form each label shows, since the labels are empty until a
  // record is shown.
  FitWidest(callsigns_, QStringLiteral("DL0ABC -> DK9XYZ"), callsigns_->width());
  FitWidest(obcTime_, QStringLiteral("2068-01-19 15:14:07"), obcTime_->width());
  FitWidest(rxTime_, QStringLiteral("2018-12-22 20:15:33"), rxTime_->width());
  // The anchored pattern matches exactly Label4 and Label5, the two fixed captions, and each is
  // fitted to its own text.
  for (QLabel* caption : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Label[45]$")))) {
    FitWidest(caption, caption->text(), caption->width());
  }
}

// The channel captions and units are reloaded from the kChannels table.
void BeaconPanel::ResetChannels() {
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    channelButtons_[i]->setText(Latin1(kChannels[i].caption));
    unitLabels_[i]->setText(Latin1(kChannels[i].unit));
  }
}

void BeaconPanel::Highlight(int index) {
  // An index outside the channels is ignored, so the current choice and colours stay as they are.
  if (index < 0 || index >= int{kChannelCount}) return;
  channelButtons_[index]->setChecked(true);  // the group clears the others
  // Every box is repainted, so there is no need to remember which channel was chosen before.
  for (int i = 0; i < int{kChannelCount}; ++i) {
    SetColour(valueBoxes_[i], QPalette::Base, i == index ? kChosenValueColour : kOtherValueColour);
  }
}

void BeaconPanel::ShowRecord(const TelemetryRecord* record, const RecordTexts& texts,
                             const QString& decimalSeparator) {
  // Null clears the values, call signs and times, while the captions, units and chosen channel
  // stay.
  if (record == nullptr) {
    for (QLineEdit* box : valueBoxes_) box->clear();
    callsigns_->clear();
    obcTime_->clear();
    rxTime_->clear();
    return;
  }
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    // Values use the caller's decimal separator, which is not necessarily the locale's used for
    // fitting.
    valueBoxes_[i]->setText(ValueText(record->Values[i], decimalSeparator));
  }
  callsigns_->setText(Latin1(texts.Callsigns(*record)));
  obcTime_->setText(QString::fromStdString(record->ObcTime(ObcTimeStyle::kDisplay)));
  rxTime_->setText(Latin1(texts.RxTime(*record)));
}

}  // namespace tovrik
