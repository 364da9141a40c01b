// The colours of the plot over time: the series, each station and each channel of an overlay,
// and the bands beyond the limits. Stations and channels take none near yellow or red, which
// say "out of limits".
#pragma once

#include <QColor>
#include <array>

namespace tovrik {

inline const QColor kSeriesColour(0, 64, 160);
inline const QColor kMarkerColour(200, 0, 0);
inline const QColor kCrosshairColour(90, 90, 90);

// The palette stations take their colours from (plot_stations.h), and the colour of the
// stations beyond it.
inline const std::array<QColor, 10> kStationPalette{{
    {31, 119, 180},   // blue
    {44, 160, 44},    // green
    {148, 103, 189},  // purple
    {140, 86, 75},    // brown
    {227, 119, 194},  // pink
    {23, 190, 207},   // cyan
    {0, 0, 128},      // navy
    {0, 128, 128},    // teal
    {110, 110, 0},    // olive
    {96, 96, 96},     // dark grey
}};
inline const QColor kOtherStationsColour(170, 170, 170);

// Each channel's colour in an overlay, in the order of the channel table.
inline const std::array<QColor, 7> kChannelColours{{
    {0, 64, 160},     // Batt Voltage
    {44, 160, 44},    // Batt Current
    {148, 103, 189},  // 3V3 Bus Current
    {140, 86, 75},    // 5V Bus Current
    {227, 119, 194},  // COMM Temperature
    {23, 150, 170},   // EPS Temperature
    {96, 96, 96},     // Battery Temperature
}};

// Points out of limits, and the bands beyond the limits.
inline const QColor kYellowPointColour(220, 160, 0);
inline const QColor kRedPointColour(215, 0, 0);
inline const QColor kYellowBandColour(255, 205, 0, 50);
inline const QColor kRedBandColour(255, 0, 0, 38);

}  // namespace tovrik
