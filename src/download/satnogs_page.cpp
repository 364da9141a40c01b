// Parsing a page of the SatNOGS DB telemetry API: see satnogs_page.h.
#include "download/satnogs_page.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/hex_digits.h"
#include "base/utc_argument.h"

namespace tovrik {
namespace {

// The bytes of an even number of hex digits; none for anything else (empty included).
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue(hex[2 * i]);
    const int low = HexDigitValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

// Walks the events of the page: depth 1 is the array, depth 2 an element's members. Only
// the three string members of an element are kept; everything deeper is passed over.
class PageSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit PageSax(SatnogsPage& page) : page_(page) {}

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool string(string_t& value) override {
    if (depth_ == 2 && member_ != Member::kOther) {
      fields_[static_cast<int>(member_)] = std::move(value);
      seen_[static_cast<int>(member_)] = true;
    }
    return Value();
  }
  bool key(string_t& name) override {
    if (depth_ == 2) {
      member_ = name == "frame"       ? Member::kFrame
                : name == "timestamp" ? Member::kTimestamp
                : name == "observer"  ? Member::kObserver
                                      : Member::kOther;
    }
    return true;
  }
  bool start_object(std::size_t) override {
    if (depth_ == 0) return Refuse("the answer is not a JSON array");
    if (depth_ == 1) {
      ++page_.objects;
      for (bool& seen : seen_) seen = false;
      member_ = Member::kOther;
    }
    ++depth_;
    return true;
  }
  bool end_object() override {
    if (--depth_ == 1) Element();
    member_ = Member::kOther;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1) {  // an array as an element
      ++page_.objects;
      ++page_.skipped;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    return Refuse("the answer is not JSON (at byte " + std::to_string(position) + ")");
  }

 private:
  enum class Member { kFrame, kTimestamp, kObserver, kOther };

  // A value that is not an object or array: at depth 1 an element that is no object.
  bool Value() {
    if (depth_ == 0) return Refuse("the answer is not a JSON array");
    if (depth_ == 1) {
      ++page_.objects;
      ++page_.skipped;
    }
    if (depth_ == 2) member_ = Member::kOther;
    return true;
  }
  bool Refuse(std::string why) {
    page_.error = std::move(why);
    return false;
  }
  void Element() {
    const auto bytes = seen_[0] ? HexBytes(fields_[0]) : std::nullopt;
    const auto ms = seen_[1] ? ParseSatnogsTimestamp(fields_[1]) : std::nullopt;
    if (!bytes || !ms) {
      ++page_.skipped;
      return;
    }
    page_.frames.push_back({*bytes, *ms, seen_[2] ? std::move(fields_[2]) : std::string()});
  }

  SatnogsPage& page_;
  int depth_ = 0;
  Member member_ = Member::kOther;
  std::string fields_[3];
  bool seen_[3] = {false, false, false};
};

}  // namespace

SatnogsPage ParseSatnogsPage(std::string_view body) {
  SatnogsPage page;
  try {
    PageSax sax(page);
    const bool parsed = nlohmann::json::sax_parse(body, &sax);
    page.wellFormed = parsed && page.error.empty();
  } catch (const std::exception& e) {  // out of memory, or the parser's own
    page.wellFormed = false;
    page.error = std::string("the answer could not be read: ") + e.what();
  }
  if (!page.wellFormed) {
    page.frames.clear();
    if (page.error.empty()) page.error = "the answer is not a JSON array";
  }
  return page;
}

std::optional<std::int64_t> ParseSatnogsTimestamp(std::string_view text) {
  std::string utc(text.substr(0, 40));
  if (text.size() > 40) return std::nullopt;
  if (utc.size() > 6 && utc.ends_with("+00:00")) utc.replace(utc.size() - 6, 6, "Z");
  // Fractions of a second: ParseUtcArgument takes three digits; more are cut, fewer padded.
  if (const std::size_t dot = utc.find('.'); dot != std::string::npos && utc.ends_with('Z')) {
    std::string digits = utc.substr(dot + 1, utc.size() - dot - 2);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    digits.resize(3, '0');
    utc = utc.substr(0, dot + 1) + digits + "Z";
  }
  if (utc.find('T') == std::string::npos) return std::nullopt;  // a date alone is no timestamp
  const auto ms = ParseUtcArgument(utc);
  if (!ms || *ms < kFirstPlausibleMs || *ms >= kLastPlausibleMs) return std::nullopt;
  return ms;
}

std::string NextPageUrl(std::string_view link) {
  // <URL>; param; param, <URL>; param ... — a URL may hold commas, so each entry starts at
  // its "<" and the URL ends at the ">".
  while (true) {
    const std::size_t open = link.find('<');
    if (open == std::string_view::npos) return {};
    const std::size_t close = link.find('>', open);
    if (close == std::string_view::npos) return {};
    const std::string_view url = link.substr(open + 1, close - open - 1);
    link.remove_prefix(close + 1);
    const std::string_view params = link.substr(0, link.find('<'));
    std::string lower(params);
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    for (std::size_t at = lower.find("rel="); at != std::string::npos;
         at = lower.find("rel=", at + 4)) {
      std::string_view value = std::string_view(lower).substr(at + 4);
      if (!value.empty() && value.front() == '"') value.remove_prefix(1);
      // rel may list several relations: rel="next last".
      value = value.substr(0, value.find_first_of("\";,"));
      for (std::size_t start = 0; start <= value.size();) {
        const std::size_t end = std::min(value.find(' ', start), value.size());
        if (value.substr(start, end - start) == "next") return std::string(url);
        start = end + 1;
      }
    }
  }
}

}  // namespace tovrik
