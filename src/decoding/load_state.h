// The state of one load: the records decoded so far with the texts and stations they name,
// the latest receive time seen and the line count of the last SatNOGS export read. A load
// starts from a fresh LoadState; its owner hands it on whole once the load is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoding/record_allocator.h"
#include "decoding/record_texts.h"
#include "decoding/station_table.h"
#include "decoding/telemetry_record.h"

namespace tovrik {

using RecordStore = std::vector<TelemetryRecord, RecordAllocator<TelemetryRecord>>;

struct LoadState {
  RecordStore Records;            // in decoding order
  std::string LastRxTime;         // carries over between the files of one load
  std::int32_t TotalRecords = 0;  // lines of the last SatNOGS export read; -1: empty/unreadable
  std::optional<std::uint16_t> lastRxMillis;  // the milliseconds of LastRxTime, when it had them
  StationTable stations;                      // the stations the records' indices name
  RecordTexts texts;                          // the receive times and call signs they name

  std::size_t RecordCount() const noexcept { return Records.size(); }
  // Empties the store and drops the texts only its records named: for a reader that hands
  // its records on between two pieces of a stream and keeps nothing.
  void ClearRecords() {
    Records.clear();
    texts.Clear();
  }
  std::string_view RxTime(const TelemetryRecord& record) const noexcept {
    return texts.RxTime(record);
  }
  std::string_view Callsigns(const TelemetryRecord& record) const noexcept {
    return texts.Callsigns(record);
  }
  // Appends `record`, a record of the load whose texts are `from`, with its texts (the
  // station index stays as it is).
  void AppendFrom(const TelemetryRecord& record, const RecordTexts& from) {
    Records.push_back(texts.Carry(record, from));
  }
};

// Makes room for `more` records beside those held, so that the store grows without moving;
// pages that stay unused cost address space only. Without room to reserve, the store grows
// as it goes.
void ReserveRecords(LoadState& state, std::uint64_t more) noexcept;

}  // namespace tovrik
