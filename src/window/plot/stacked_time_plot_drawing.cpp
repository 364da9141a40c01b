// What the stacked plots over time draw for the range in view: each row's statistics,
// caption and value range, and its points thinned to the pixel columns, with those beyond
// the limits again in their band's colour.
#include <algorithm>
#include <cmath>

#include "window/plot/column_decimation.h"
#include "window/plot/limit_bands.h"
#include "window/plot/plot_colours.h"
#include "window/plot/plot_texts.h"
#include "window/plot/stacked_time_plot.h"
#include "window/qcp/clipped_graph.h"

namespace tovrik {
namespace {

constexpr double kValueMarginShare = 0.08;
constexpr int kSparsePixelsPerPoint = 4;  // with this much room each point is drawn as a disc

// Both ends of a value range that shows `lowest` to `highest` with a margin.
QCPRange ValueRange(double lowest, double highest) {
  double margin = (highest - lowest) * kValueMarginShare;
  if (margin == 0) margin = std::max(std::abs(highest) * 0.05, 0.5);
  return QCPRange(lowest - margin, highest + margin);
}

}  // namespace

// Before each replot: the statistics, captions and value ranges of the time range in view,
// and the points to draw; only when the range or the series changed.
void StackedTimePlot::Refresh() {
  if (traces_.empty()) return;
  if (refreshedVersion_ == version_ && refreshedRange_ == range_) return;
  refreshedVersion_ = version_;
  refreshedRange_ = range_;
  if (empty()) {
    for (Trace& trace : traces_) {
      trace.stats = {};
      trace.caption->setText(ChannelTitle(trace.channel));
      for (QCPGraph* graph : trace.graphs) graph->data()->clear();
      trace.yellow->data()->clear();
      trace.red->data()->clear();
    }
    return;
  }
  const std::span<const double> times = series_->times();
  for (Trace& trace : traces_) {
    const std::size_t channel = trace.channel;
    trace.stats = StatisticsOf(times, series_->raw(channel), series_->blocks(channel), channel,
                               range_.lower, range_.upper, limitBytes_[channel]);
    const bool any = trace.stats.count > 0;
    trace.caption->setText(CaptionWithStatistics(
        channel, trace.stats, any ? times[trace.stats.lowestPoint] : 0,
        any ? times[trace.stats.highestPoint] : 0, decimalSeparator_, !limits_[channel].empty()));
    if (valueRanges_[channel]) {
      trace.value->setRange(*valueRanges_[channel]);
    } else if (any) {
      trace.value->setRange(ValueRange(trace.stats.lowest, trace.stats.highest));
    }
  }
  for (std::size_t p = 0; p < panes_.size(); ++p) {
    TimeAxisOf(panes_[p].rect)
        ->setLabel(p + 1 == panes_.size() ? TimeAxisTitle(series_->axis()) : QString());
  }
  Decimate();
}

// After the layout: the columns again when the plots' width changed, and the strokes of
// the dense lines.
void StackedTimePlot::RedecimateIfResized() {
  if (!empty() && !panes_.empty() && panes_.front().rect->width() != decimatedWidth_) {
    Decimate();
  }
  PrepareStrokes();
  PlaceCrosshair();
}

// In each plot, its dense lines (the stations' and, overlaid, the channels') leave out what
// the lines drawn after them paint over.
void StackedTimePlot::PrepareStrokes() {
  const QList<QCPLayerable*> order = layer(QStringLiteral("main"))->children();
  for (const Pane& pane : panes_) {
    ColumnCover cover(pane.rect->rect());
    for (auto at = order.crbegin(); at != order.crend(); ++at) {
      auto* graph = dynamic_cast<ClippedGraph*>(*at);
      if (graph != nullptr && graph->keyAxis() == TimeAxisOf(pane.rect)) {
        graph->PrepareStrokes(cover);
      }
    }
  }
}

void StackedTimePlot::Decimate() {
  const int width = std::max(1, panes_.front().rect->width());
  const double gap = style_ == PlotStyle::kLines ? kPassGapSeconds : 0;
  std::vector<const TimeSeries*> sources;
  if (parts_.empty()) {
    sources.push_back(series_);
  } else {
    for (const StationPart& part : parts_) sources.push_back(part.series);
  }
  std::vector<ColumnBounds> columns;
  columns.reserve(sources.size());
  for (const TimeSeries* source : sources) {
    columns.push_back(ColumnsOf(source->times(), range_.lower, range_.upper, width));
  }
  for (Trace& trace : traces_) {
    const ValueLimits& limits = limits_[trace.channel];
    // The points out of limits of all parts, kept in time order as each part adds its own.
    QVector<QCPGraphData> yellow, red;
    bool sparse = true;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      PlotPoints points = DecimateColumns(sources[s]->times(), sources[s]->raw(trace.channel),
                                          trace.channel, columns[s], gap);
      // Each point a disc while none is left out and they are not crowded.
      sparse = sparse && points.everyPoint &&
               columns[s].shown.size() * kSparsePixelsPerPoint <= static_cast<std::size_t>(width);
      if (!limits.empty()) {
        const qsizetype yellowBefore = yellow.size();
        const qsizetype redBefore = red.size();
        for (qsizetype i = 0; i < points.keys.size(); ++i) {
          const double value = points.values[i];
          if (std::isnan(value)) continue;
          const LimitBand band = BandOf(limits, value);
          if (band == LimitBand::kYellow) {
            yellow.append(QCPGraphData(points.keys[i], value));
          } else if (band == LimitBand::kRed) {
            red.append(QCPGraphData(points.keys[i], value));
          }
        }
        std::inplace_merge(yellow.begin(), yellow.begin() + yellowBefore, yellow.end(),
                           qcpLessThanSortKey<QCPGraphData>);
        std::inplace_merge(red.begin(), red.begin() + redBefore, red.end(),
                           qcpLessThanSortKey<QCPGraphData>);
      }
      trace.graphs[s]->setData(points.keys, points.values, true);
    }
    trace.yellow->data()->set(yellow, true);
    trace.red->data()->set(red, true);
    ApplyStyle(trace, sparse);
  }
  decimatedWidth_ = width;
}

void StackedTimePlot::ApplyStyle(Trace& trace, bool sparse) {
  const bool lines = style_ == PlotStyle::kLines;
  for (std::size_t g = 0; g < trace.graphs.size(); ++g) {
    QCPGraph* graph = trace.graphs[g];
    QColor colour = kSeriesColour;
    QCPScatterStyle::ScatterShape shape = QCPScatterStyle::ssDisc;
    if (overlay_) {
      colour = kChannelColours[trace.channel];
      if (!parts_.empty()) shape = parts_[g].shape;
    } else if (!parts_.empty()) {
      colour = parts_[g].colour;
    }
    if (lines) {
      graph->setLineStyle(QCPGraph::lsLine);
      graph->setPen(QPen(colour, sparse ? 1.5 : 1));
      // Dense, a point standing alone between two gaps still shows as a dot.
      graph->setScatterStyle(sparse ? QCPScatterStyle(shape, 5)
                                    : QCPScatterStyle(QCPScatterStyle::ssNone));
      static_cast<ClippedGraph*>(graph)->SetLonePointDots(!sparse);
    } else {
      graph->setLineStyle(QCPGraph::lsImpulse);
      graph->setPen(QPen(colour, sparse ? 3 : 1));
      graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
      static_cast<ClippedGraph*>(graph)->SetLonePointDots(false);
    }
    graph->setAntialiased(sparse);
    graph->setAntialiasedScatters(sparse);
  }
  // Out of limits: the points (or bars) again, in their band's colour, over the others.
  for (auto [graph, colour] :
       {std::pair{trace.yellow, kYellowPointColour}, std::pair{trace.red, kRedPointColour}}) {
    if (lines && sparse) {
      graph->setLineStyle(QCPGraph::lsNone);
      graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 6));
    } else if (lines) {
      // Dense, thousands of them: a thick dot each, far cheaper to draw than a disc.
      graph->setLineStyle(QCPGraph::lsNone);
      graph->setScatterStyle(
          QCPScatterStyle(QCPScatterStyle::ssDot, QPen(colour, 4), Qt::NoBrush, 4));
    } else {
      graph->setLineStyle(QCPGraph::lsImpulse);
      graph->setPen(QPen(colour, sparse ? 3 : 1));
      graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
    graph->setAntialiasedScatters(sparse);
  }
}

}  // namespace tovrik
