/*
 * Implements IniDocument by rescanning the text on every request. NextLine steps to the next
 * non-blank line, FindSection and WalkSection use it to find a header and walk the lines under it,
 * and FindKey, Get and the visitors build on those. Every change goes through Splice, which
 * rebuilds the whole text into the owned string, so offsets and views taken before a change are
 * stale afterwards.
 */
#include "IniDocument.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters fold, and other bytes must match exactly. The size check comes first because
// std::equal reads b for the whole length of a.
bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The section name of a header line, or nothing when the line is no header.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  // Without a ']' the name runs to the line's end, so "[ab" gives "ab"; text after ']' is ignored,
  // so "[ab] x" also gives "ab".
  const size_t close = line.find(']');
  std::string_view name =
      line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  return Trim(name);
}

// The key of a "key=value" line; comments and lines without '=' have none.
std::optional<std::string_view> KeyName(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

// What a read gives of the text after a key's '=': trimmed, and without enclosing quotes.
std::string_view AsRead(std::string_view value) {
  value = Trim(value);
  // Both ends must hold the same quote and there must be at least two characters: "x" loses its
  // quotes, while "x' and a lone " keep theirs.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// Used only on lines whose key FindKey matched, so the '=' is always present.
std::string_view ValueOf(std::string_view line) { return AsRead(line.substr(line.find('=') + 1)); }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  doc.m_source = text;
  // The mark stays in the text that Serialize returns, but every scan starts after it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") doc.m_bodyBegin = 3;
  const size_t nl = text.find('\n', doc.m_bodyBegin);
  // Only the first LF decides: preceded by CR it means CR LF for added lines, and text without any
  // LF keeps the default.
  if (nl != std::string_view::npos) doc.m_crlf = nl > doc.m_bodyBegin && text[nl - 1] == '\r';
  return doc;
}

std::string IniDocument::Serialize() const { return std::string(Text()); }

bool IniDocument::ReadsBackWhole(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
         AsRead(value).size() == value.size();
}

std::optional<IniDocument::Line> IniDocument::NextLine(std::size_t offset) const {
  const std::string_view text = Text();
  const char* s = text.data();
  const std::size_t size = text.size();
  // Blank lines and the blanks that lead a line; a CR counts as a line break only before LF or
  // at the very end (elsewhere it is text).
  std::size_t begin = offset, at = offset;
  for (; at < size; ++at) {
    const char c = s[at];
    if (IsBlank(c)) continue;
    if (c == '\n') {
      // begin moves past each LF, so a returned line starts at the start of its own line, leading
      // blanks included.
      begin = at + 1;
      continue;
    }
    if (c == '\r' && (at + 1 == size || s[at + 1] == '\n')) continue;
    break;
  }
  if (at == size) return std::nullopt;
  const void* lf = std::memchr(s + at, '\n', size - at);
  const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - s) : size;
  // A CR before the LF, or one that ends the text, is kept out of text but still lies before next.
  const std::size_t textEnd = s[end - 1] == '\r' ? end - 1 : end;
  return Line{begin, text.substr(begin, textEnd - begin), lf ? end + 1 : size};
}

std::optional<IniDocument::Line> IniDocument::FindSection(std::string_view section) const {
  section = Trim(section);
  // The first matching header wins; a later section with the same name is never reached.
  for (auto line = NextLine(m_bodyBegin); line; line = NextLine(line->next)) {
    auto name = HeaderName(line->text);
    if (name && SameName(*name, section)) return line;
  }
  return std::nullopt;
}

IniDocument::SectionWalk IniDocument::WalkSection(
    const Line& header, const std::function<bool(const Line&)>& visit) const {
  SectionWalk walk{std::nullopt, Text().size()};
  for (auto line = NextLine(header.next); line; line = NextLine(line->next)) {
    if (HeaderName(line->text)) {
      walk.end = line->begin;
      break;
    }
    // last is set before visit runs, so the line that visit stops on is the one reported.
    walk.last = line;
    if (!visit(*line)) break;
  }
  return walk;
}

std::optional<IniDocument::Line> IniDocument::FindKey(const Line& header,
                                                      std::string_view key) const {
  key = Trim(key);
  std::optional<Line> found;
  WalkSection(header, [&](const Line& line) {
    auto name = KeyName(line.text);
    if (name && SameName(*name, key)) found = line;
    // Stops at the first matching key, so a duplicate later in the section is ignored.
    return !found;
  });
  return found;
}

std::optional<std::string_view> IniDocument::Get(std::string_view section,
                                                 std::string_view key) const {
  auto header = FindSection(section);
  if (!header) return std::nullopt;
  auto line = FindKey(*header, key);
  if (!line) return std::nullopt;
  return ValueOf(line->text);
}

void IniDocument::VisitSectionNames(const std::function<bool(std::string_view)>& visit) const {
  for (auto line = NextLine(m_bodyBegin); line; line = NextLine(line->next)) {
    if (auto name = HeaderName(line->text); name && !visit(*name)) return;
  }
}

void IniDocument::VisitKeyNames(std::string_view section,
                                const std::function<bool(std::string_view)>& visit) const {
  auto header = FindSection(section);
  if (!header) return;
  WalkSection(*header, [&](const Line& line) {
    auto name = KeyName(line.text);
    return !name || visit(*name);
  });
}

std::string_view IniDocument::CompletingBreak() const {
  const std::string_view text = Text();
  if (text.size() == m_bodyBegin || text.back() == '\n') return "";
  // A last line without its LF may still carry the CR: completed, not joined to what follows.
  if (text.back() == '\r') return "\n";
  return m_crlf ? "\r\n" : "\n";
}

void IniDocument::Splice(std::size_t offset, std::size_t removed, std::string_view inserted) {
  const std::string_view text = Text();
  std::string changed;
  changed.reserve(text.size() - removed + inserted.size());
  changed.append(text.substr(0, offset));
  changed.append(inserted);
  changed.append(text.substr(offset + removed));
  // Assigning frees any earlier owned string, so views that Get returned after an earlier change
  // now dangle; views into the source text stay valid.
  m_own = std::move(changed);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // Names are trimmed but the value is written as given; ReadsBackWhole tells whether Get would
  // return it unchanged.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string_view::npos || key.empty() ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
    return false;
  }
  const std::string_view newline = m_crlf ? "\r\n" : "\n";
  const std::string line = std::string(key) + "=" + std::string(value);
  auto header = FindSection(section);
  if (!header) {
    // For the text "a=1", which has no line break and so keeps the CR LF default, adding k=v in
    // section s appends CR LF, "[s]", CR LF, "k=v", CR LF.
    Splice(Text().size(), 0,
           std::string(CompletingBreak()) + "[" + std::string(section) + "]" +
               std::string(newline) + line + std::string(newline));
    return true;
  }
  if (auto found = FindKey(*header, key)) {
    // Replaces the line from its start, leading blanks included, up to its own line break, which
    // is kept, so a CR LF line stays CR LF.
    Splice(found->begin, found->text.size(), line);
    return true;
  }
  // After the section's last line that is not blank, so that a blank line before the next
  // section stays.
  const Line after = WalkSection(*header, [](const Line&) { return true; }).last.value_or(*header);
  // When the section's last line ends the text it may lack a break, so CompletingBreak is inserted
  // first.
  const bool atEnd = after.next == Text().size();
  Splice(after.next, 0, std::string(atEnd ? CompletingBreak() : "") + line + std::string(newline));
  return true;
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  auto header = FindSection(section);
  if (!header) return;
  // Removing up to next takes the line's own break too, so no empty line is left in its place.
  if (auto line = FindKey(*header, key)) Splice(line->begin, line->next - line->begin, "");
}

void IniDocument::DeleteSection(std::string_view section) {
  auto header = FindSection(section);
  if (!header) return;
  // Runs from the header up to the next header, taking the section's comments and blank lines
  // along.
  const std::size_t end = WalkSection(*header, [](const Line&) { return true; }).end;
  Splice(header->begin, end - header->begin, "");
}
