// The chart panel: the frame that names the chosen channel, the chart of that channel over
// all records, and "B", which switches between bars and a line.
#pragma once

#include <QGroupBox>
#include <optional>

#include "decoding/load_state.h"

class QCheckBox;

namespace tovrik {

class ChannelChart;

class ChartPanel : public QGroupBox {
  Q_OBJECT

 public:
  // Shows the records of `records`, which outlives the panel.
  ChartPanel(const LoadState& records, QWidget* client);

  // The frame names `channel` (0..6), as "Batt Voltage (V)", and the chart shows it.
  void ShowChannel(int channel);
  // The chart of `channel` over all records, as bars or a line as "B" says.
  void DrawChart(int channel);
  // The records were replaced by others (a load started or ended): the next chart takes
  // their receive times anew; until then a chart of another channel or style keeps them.
  void RecordsReplaced();
  // Records [first, end) are new: the chart grows by them.
  void Append(std::size_t first);
  // Marks the record the window shows (from 0), or none.
  void SetMarked(std::optional<std::size_t> index);

  ChannelChart* chart() const { return chart_; }
  QCheckBox* barsBox() const { return barsBox_; }

 signals:
  // The bar or point of record `index` (from 0) was clicked.
  void recordClicked(std::size_t index);

 private:
  const LoadState& records_;
  int channel_ = 0;
  bool replaced_ = true;  // the chart's categories are not of the records
  ChannelChart* chart_;   // MSChart1
  QCheckBox* barsBox_;    // Check1: "B", bars when checked
};

}  // namespace tovrik
