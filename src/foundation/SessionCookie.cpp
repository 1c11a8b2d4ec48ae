/*
 * Splits each cookie-file line into a name and a value by its tabs. Then it joins the pairs from
 * the first session cookie to the end, or all pairs when none is the session cookie.
 */
#include "SessionCookie.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kSessionCookie = "koa:sess";
constexpr int kFieldsBeforeName = 5;

struct CookiePair {
  std::string_view name;
  std::string_view value;
};

// The name and value, the last two fields; false when the line has fewer than seven fields.
bool NameAndValue(std::string_view line, CookiePair& pair) {
  std::size_t start = 0;
  for (int field = 0; field < kFieldsBeforeName; ++field) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) return false;
    start = tab + 1;
  }
  const std::size_t tab = line.find('\t', start);
  if (tab == std::string_view::npos) return false;
  // The value is everything after the sixth tab, tabs included. "d\tF\t/\tF\t0\tkoa:sess\tabc"
  // gives the name koa:sess and the value abc.
  pair = {line.substr(start, tab - start), line.substr(tab + 1)};
  return true;
}

}  // namespace

std::string SessionCookieText(const std::vector<std::string>& netscapeLines) {
  std::vector<CookiePair> pairs;
  for (const std::string& line : netscapeLines) {
    CookiePair pair;
    if (NameAndValue(line, pair)) pairs.push_back(pair);
  }
  auto first = std::find_if(pairs.begin(), pairs.end(),
                            [](const CookiePair& pair) { return pair.name == kSessionCookie; });
  // Pairs x=1, koa:sess=a, koa:sess.sig=b give "koa:sess=a; koa:sess.sig=b". No pairs give an
  // empty text.
  if (first == pairs.end()) first = pairs.begin();
  std::string text;
  for (auto pair = first; pair != pairs.end(); ++pair) {
    if (!text.empty()) text += "; ";
    text.append(pair->name).append("=").append(pair->value);
  }
  return text;
}
