// The chart panel: see chart_panel.h.
#include "window/chart_panel.h"

#include <QCheckBox>

#include "window/browser_text.h"
#include "window/channel_chart.h"
#include "window/controls.h"

namespace tovrik {
namespace {
// Point size of the frame's caption font; ClassicFont is given true here but not for the controls'
// regular face below.
constexpr qreal kFramePoints = 9.75;
}  // namespace

ChartPanel::ChartPanel(const LoadState& records, QWidget* client)
    : QGroupBox(client), records_(records) {
  setObjectName(QStringLiteral("Frame1"));
  setFont(ClassicFont(kFramePoints, true));
  SetColour(this, QPalette::WindowText, Qt::black);
  PlaceTwips(this, 120, 1680, 10095, 4095);
  const QFont regular = ClassicFont(kWindowPoints);

  chart_ = MakeControl<ChannelChart>(this, QStringLiteral("MSChart1"), regular);
  chart_->SetLabelFont(regular);
  chart_->setToolTip(QStringLiteral("graphical value"));
  PlaceTwips(chart_, 120, 240, 9855, 3735);
  barsBox_ = MakeControl<QCheckBox>(this, QStringLiteral("Check1"), regular);
  barsBox_->setText(QStringLiteral("B"));
  barsBox_->setToolTip(QStringLiteral("Bars or line"));
  barsBox_->setChecked(true);
  barsBox_->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));  // "B" fits 25 pixels
  PlaceTwips(barsBox_, 9600, 3840, 375, 255);
  barsBox_->raise();  // it stands on the chart's lower edge

  // Toggling "B" redraws the channel drawn last in the new style; after the first draw replaced_
  // is false, so this goes through Redraw and keeps the records' receive times.
  connect(barsBox_, &QCheckBox::toggled, this, [this] { DrawChart(channel_); });
  connect(chart_, &ChannelChart::recordClicked, this, &ChartPanel::recordClicked);
}

void ChartPanel::ShowChannel(int channel) {
  // A channel outside 0..kChannelCount-1 is ignored and leaves the title and chart as they were;
  // the check also keeps the kChannels index in range.
  if (channel < 0 || channel >= int{kChannelCount}) return;
  const auto& table = kChannels[static_cast<std::size_t>(channel)];
  setTitle(FrameCaption(Latin1(table.caption), Latin1(table.unit)));
  DrawChart(channel);
}

void ChartPanel::DrawChart(int channel) {
  // Kept so that the "B" toggle can redraw the same channel.
  channel_ = channel;
  const ChartStyle style = barsBox_->isChecked() ? ChartStyle::kBars : ChartStyle::kLine;
  // replaced_ starts true, so the first draw and the first draw after RecordsReplaced go through
  // Draw and clear the flag; every later draw of any channel or style uses Redraw.
  if (replaced_) {
    chart_->Draw(records_, channel, style);
    replaced_ = false;
  } else {
    chart_->Redraw(records_, channel, style);
  }
}

void ChartPanel::RecordsReplaced() { replaced_ = true; }

// Only the first new index is passed; the chart reads the new records from the same store that
// records_ refers to.
void ChartPanel::Append(std::size_t first) { chart_->Append(records_, first); }

void ChartPanel::SetMarked(std::optional<std::size_t> index) { chart_->SetMarked(index); }

}  // namespace tovrik
