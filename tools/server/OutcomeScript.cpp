/*
 * Holds the script of server outcomes as a map from key to text, checked and applied in whole
 * batches, and hands out typed readings and per-draw sequences. Apply splits key=value lines and
 * runs Check on each against the integer ranges, fixed choices and request names in the tables
 * below. Only then does it lock and write, so one bad line leaves the map as it was. Readers go
 * through Text under the same mutex, while NextDrawResult and NextDrawHold advance counters that
 * Apply resets when their list is given again.
 */
#include "OutcomeScript.h"

#include <charconv>
#include <memory>
#include <set>
#include <sstream>

#include "HostilePictures.h"

namespace {

struct IntRange {
  long long min, max;
};

// Keys whose value must be an integer within the range, both bounds included.
const std::map<std::string, IntRange>& IntKeys() {
  static const std::map<std::string, IntRange> keys = {
      {"goodsCount", {0, 1000}},
      {"scanAfterPolls", {1, 1000}},
      {"confirmAfterPolls", {1, 1000}},
      {"pollHoldMs", {0, 30000}},
      {"loginError", {-100000, 100000}},
      {"chances", {-1000, 1000000}},
      {"balance", {0, 1000000000}},
      {"clickGrants", {0, 1000}},
      {"introStoreMiB", {0, 1024}},
      {"tokenLength", {1, 8000}},
      {"sessionLength", {1, 4000}},
      {"prizeCount", {8, 1000}},
      {"goodsPictureSize", {0, 8192}},
      {"nicknameLength", {0, 5000000}},
      {"firstGoodsNameLength", {0, 5000000}},
  };
  return keys;
}

const std::map<std::string, IntRange>& InjectedKinds() {
  // Prefixes of per-request keys such as delay.draw, and the range each prefix accepts.
  static const std::map<std::string, IntRange> kinds = {
      {"error", {-100000, 100000}}, {"status", {0, 599}}, {"delay", {0, 30000}}, {"hold", {0, 1}}};
  return kinds;
}

const std::set<std::string>& RequestNames() {
  static const std::set<std::string> names = {
      "query_goods_list",  "up_goods_show",  "up_user_click",
      "checkOnlineStatus", "mmCallback",     "login",
      "getProgress",       "getLotteryInfo", "draw",
      "lockReport",        "goods_picture",  "prize_picture"};
  return names;
}

bool ParseInt(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text must be a number. from_chars rejects a leading space or plus sign, the ptr
  // check rejects trailing text, and empty text fails.
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Whole numbers from min to max joined by commas; empty when one is not.
std::vector<int> ParseList(const std::string& text, long long min, long long max) {
  std::vector<int> values;
  std::stringstream in(text);
  // An empty item such as the one in "1,,2" fails and empties the result. Empty text yields no
  // items and so an empty result, which callers treat as invalid. A trailing comma adds no item.
  for (std::string item; std::getline(in, item, ',');) {
    long long value = 0;
    if (!ParseInt(item, value) || value < min || value > max) return {};
    values.push_back(static_cast<int>(value));
  }
  return values;
}

std::vector<int> ParseIds(const std::string& text) { return ParseList(text, 0, 7); }
std::vector<int> ParseHolds(const std::string& text) { return ParseList(text, 0, 1); }

// A JSON string literal of at most a few MiB: a token a hostile server may give.
bool ReadJsonString(const std::string& literal, std::string& text) {
  constexpr std::size_t kMaxLiteral = 8u << 20;
  if (literal.size() > kMaxLiteral) return false;
  Json::Value value;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(literal.data(), literal.data() + literal.size(), &value, nullptr) ||
      !value.isString())
    return false;
  text = value.asString();
  return true;
}

std::string Trim(const std::string& text) {
  // Stripping CR as well lets script files with CRLF line ends parse.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// Gives defaults for every undotted key except goodsPictureKind and qrPictureKind. Those stay
// absent, so Text gives "" for them until they are set.
OutcomeScript::OutcomeScript()
    : m_values{{"goodsCount", "40"},
               {"goodsVersion", "1"},
               {"scanAfterPolls", "3"},
               {"confirmAfterPolls", "2"},
               {"loginOutcome", "confirm"},
               {"pollHoldMs", "1000"},
               {"loginError", "0"},
               {"chances", "3"},
               {"balance", "0"},
               {"clickGrants", "3"},
               {"introStoreMiB", "0"},
               {"tokenLength", "32"},
               {"loginToken", ""},
               {"sessionLength", "32"},
               {"drawResults", "2,7,0,7,4,7,6,7"},
               {"drawHolds", "0"},
               {"prizeVersion", "1"},
               {"prizeCount", "8"},
               {"goodsPictureSize", "0"},
               {"pictureKind", "drawn"},
               {"nicknameLength", "0"},
               {"firstGoodsNameLength", "0"}} {}

std::string OutcomeScript::Check(const std::string& key, const std::string& value) const {
  // Returns "" for a valid pair, otherwise a phrase that Apply places after "takes". Integer keys
  // are checked first, then text keys with fixed choices, then dotted per-request keys.
  long long number = 0;
  if (const auto range = IntKeys().find(key); range != IntKeys().end()) {
    if (!ParseInt(value, number) || number < range->second.min || number > range->second.max)
      return "a whole number from " + std::to_string(range->second.min) + " to " +
             std::to_string(range->second.max);
    return "";
  }
  if (key == "goodsVersion" || key == "prizeVersion")
    return value.empty() || value.size() > 64 ? "a text of 1 to 64 characters" : "";
  if (key == "loginToken") {
    std::string text;
    return value.empty() || ReadJsonString(value, text) ? "" : "a JSON string, or nothing";
  }
  if (key == "loginOutcome")
    return value == "confirm" || value == "cancel" || value == "expire"
               ? ""
               : "confirm, cancel or expire";
  if (key == "pictureKind" || key == "goodsPictureKind" || key == "qrPictureKind")
    return value == "drawn" || IsHostilePictureKind(value)
               ? ""
               : "drawn or one of " + HostilePictureKinds();
  if (key == "drawResults")
    return ParseIds(value).empty() ? "prize ids 0 to 7 joined by commas" : "";
  if (key == "drawHolds") return ParseHolds(value).empty() ? "0s and 1s joined by commas" : "";
  if (key == "flood.query_goods_list")
    return value == "0" || value == "objects" || value == "zeros" || value == "goods"
               ? ""
               : "0, objects, zeros or goods";
  if (key == "flood.getLotteryInfo")
    return value == "0" || value == "objects" || value == "zeros" ? "" : "0, objects or zeros";
  const auto dot = key.find('.');
  // A key without a dot, or with an unknown prefix, is unknown. For example, delay.draw=2000
  // passes, while delay.foo fails as an unknown request name.
  const auto kind =
      dot == std::string::npos ? InjectedKinds().end() : InjectedKinds().find(key.substr(0, dot));
  if (kind == InjectedKinds().end()) return "an unknown key";
  if (!RequestNames().count(key.substr(dot + 1))) return "an unknown request name";
  if (!ParseInt(value, number) || number < kind->second.min || number > kind->second.max)
    return "a whole number from " + std::to_string(kind->second.min) + " to " +
           std::to_string(kind->second.max);
  return "";
}

std::string OutcomeScript::Apply(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> changes;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    // Lines are trimmed first, so indented comments and blank lines are skipped too.
    if (line.empty() || line[0] == '#') continue;
    const auto equals = line.find('=');
    // The first bad line ends the apply, with nothing written yet.
    if (equals == std::string::npos) return line + ": not key=value";
    const std::string key = Trim(line.substr(0, equals)), value = Trim(line.substr(equals + 1));
    if (const std::string wrong = Check(key, value); !wrong.empty())
      return line + ": " + key + " takes " + wrong;
    changes.emplace_back(key, value);
  }
  // Check reads only static tables, so validation runs unlocked and the lock covers just the
  // writes.
  std::lock_guard lock(m_mutex);
  for (const auto& [key, value] : changes) {
    // Dotted keys set to 0 are removed, so Injected and Int return 0 for them. This also covers
    // flood.* keys set to 0.
    if (key.find('.') != std::string::npos && value == "0")
      m_values.erase(key);
    else
      m_values[key] = value;
    // A new drawResults starts again from its first id.
    if (key == "drawResults") m_drawCount = 0;
    // Giving drawHolds restarts its sequence and bumps the count that held draws wait on, even
    // when the text is unchanged.
    if (key == "drawHolds") {
      m_drawHoldCount = 0;
      ++m_drawHoldsGiven;
    }
  }
  return "";
}

int OutcomeScript::Int(const std::string& key) const {
  long long value = 0;
  // A missing or empty text gives 0. Integer keys were checked by Apply, so their values parse
  // whole and fit an int.
  ParseInt(Text(key), value);
  return static_cast<int>(value);
}

std::string OutcomeScript::Text(const std::string& key) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_values.find(key);
  return found == m_values.end() ? "" : found->second;
}

std::string OutcomeScript::JsonText(const std::string& key) const {
  std::string text;
  ReadJsonString(Text(key), text);
  return text;
}

int OutcomeScript::Injected(const std::string& kind, const std::string& name) const {
  // For example, ("delay", "draw") reads delay.draw, and a cleared or never-set key gives 0.
  return Int(kind + "." + name);
}

int OutcomeScript::NextDrawResult() {
  std::lock_guard lock(m_mutex);
  // drawResults is always present and non-empty, from the default or from a checked Apply, so the
  // modulo below is defined. With 2,7,0 the fourth draw gives 2 again.
  const std::vector<int> ids = ParseIds(m_values["drawResults"]);
  return ids[m_drawCount++ % ids.size()];
}

std::optional<int> OutcomeScript::NextDrawHold() {
  std::lock_guard lock(m_mutex);
  const std::vector<int> holds = ParseHolds(m_values["drawHolds"]);
  // Each draw whose turn is 1 returns the current count of drawHolds givings. For example, after
  // drawHolds=1,0 is given once, draws alternate between 1 and nullopt.
  if (!holds[m_drawHoldCount++ % holds.size()]) return std::nullopt;
  return m_drawHoldsGiven;
}

int OutcomeScript::DrawHoldsGiven() const {
  std::lock_guard lock(m_mutex);
  return m_drawHoldsGiven;
}

Json::Value OutcomeScript::ToJson() const {
  std::lock_guard lock(m_mutex);
  Json::Value script(Json::objectValue);
  // Every value goes out as a JSON string, numbers included.
  for (const auto& [key, value] : m_values) script[key] = value;
  return script;
}
