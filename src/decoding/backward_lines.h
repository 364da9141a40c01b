// Splits a text that arrives in blocks from its end to its start into lines, handed on from
// the last line to the first: how a file is read backwards in bounded memory.
//
// Lines end at LF; one CR before the line end, or at the very end of the text, belongs to
// the line end. A last line without line end counts; the empty piece after a final line end
// is no line. Lines that stand whole in one block are handed on in place; a line across
// blocks keeps its first kMaxKeptLine bytes, which hold everything a line can contribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

class BackwardLineSplitter {
 public:
  static constexpr std::size_t kMaxKeptLine = 4096;

  // `block` holds the bytes just before all those fed so far. `onLine(std::string_view)`
  // gets every line the block completes, last first, and returns false to stop; Feed then
  // returns false.
  template <typename OnLine>
  bool Feed(std::string_view block, OnLine&& onLine);

  // The start of the text is reached: its first line goes out. The splitter is then ready
  // for a new text.
  template <typename OnLine>
  void Finish(OnLine&& onLine);

 private:
  // Hands on a line of `length` bytes whose start `kept` is: its line end's CR is dropped
  // when the line is there whole.
  template <typename OnLine>
  bool Emit(std::string_view kept, std::uint64_t length, OnLine& onLine);
  void Prepend(std::string_view part);
  void FindLineEnds(std::string_view block);

  std::string pending_;                // the start of the line the text fed so far begins with
  std::uint64_t pendingLength_ = 0;    // that line's length so far
  bool anyBytes_ = false;              // a byte has been fed
  bool lastLinePending_ = true;        // the line in progress is the text's last piece
  std::vector<std::size_t> lineEnds_;  // the LF positions of the block being split
};

template <typename OnLine>
bool BackwardLineSplitter::Emit(std::string_view kept, std::uint64_t length, OnLine& onLine) {
  const bool isLastPiece = lastLinePending_;
  lastLinePending_ = false;
  if (isLastPiece && length == 0) return true;  // the text ended with a line end
  if (length == kept.size() && !kept.empty() && kept.back() == '\r') kept.remove_suffix(1);
  return onLine(kept);
}

template <typename OnLine>
bool BackwardLineSplitter::Feed(std::string_view block, OnLine&& onLine) {
  if (block.empty()) return true;
  anyBytes_ = true;
  FindLineEnds(block);
  if (lineEnds_.empty()) {
    Prepend(block);
    return true;
  }
  // The piece after the block's last LF completes the line in progress.
  const std::string_view tail = block.substr(lineEnds_.back() + 1);
  bool more;
  if (pendingLength_ == 0) {
    more = Emit(tail, tail.size(), onLine);
  } else {
    Prepend(tail);
    more = Emit(pending_, pendingLength_, onLine);
  }
  pending_.clear();
  pendingLength_ = 0;
  for (std::size_t i = lineEnds_.size() - 1; more && i > 0; --i) {
    const std::size_t start = lineEnds_[i - 1] + 1;
    const std::string_view line = block.substr(start, lineEnds_[i] - start);
    more = Emit(line, line.size(), onLine);
  }
  Prepend(block.substr(0, lineEnds_.front()));
  return more;
}

template <typename OnLine>
void BackwardLineSplitter::Finish(OnLine&& onLine) {
  if (anyBytes_) Emit(pending_, pendingLength_, onLine);
  pending_.clear();
  pendingLength_ = 0;
  anyBytes_ = false;
  lastLinePending_ = true;
}

}  // namespace tovrik
