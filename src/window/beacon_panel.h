// The beacon panel: the channel grid of the shown beacon (option buttons, value boxes, units)
// and the line below it with the call signs, the on-board time and the receive time.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "decoding/channels.h"
#include "decoding/record_texts.h"
#include "decoding/telemetry_record.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tovrik {

class BeaconPanel : public QWidget {
  Q_OBJECT

 public:
  // Spans the top of the window's client area; its controls stand at their places in it.
  explicit BeaconPanel(QWidget* client);

  // The channel captions and units onto the grid.
  void ResetChannels();
  // Marks `index` (0..6) as the chosen channel: its option button set, its value box light
  // yellow, the others white.
  void Highlight(int index);
  // The record's values, call signs and times (`texts`: its load's); nothing (empty boxes and
  // labels) for null.
  void ShowRecord(const TelemetryRecord* record, const RecordTexts& texts,
                  const QString& decimalSeparator);

 signals:
  // The user clicked the option button of channel `index`.
  void channelChosen(int index);

 private:
  void FitWidestTexts();

  QGroupBox* grid_;                                            // Frame2: "Beacon"
  QButtonGroup* channelGroup_;                                 // the option buttons as one group
  std::array<QRadioButton*, kChannelCount> channelButtons_{};  // Option1(i)
  std::array<QLineEdit*, kChannelCount> valueBoxes_{};         // Text1(i)
  std::array<QLabel*, kChannelCount> unitLabels_{};            // Label2(i)
  QLabel* callsigns_;                                          // Label1
  QLabel* obcTime_;                                            // Label3
  QLabel* rxTime_;                                             // Label6
};

}  // namespace tovrik
