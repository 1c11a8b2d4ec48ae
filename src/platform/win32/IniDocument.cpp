#include "IniDocument.h"

#include <algorithm>

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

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

std::string_view ValueOf(std::string_view line) {
  std::string_view value = Trim(line.substr(line.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.m_bom = text.substr(0, 3);
    text.remove_prefix(3);
  }
  bool sawEnding = false;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    Line line;
    if (nl == std::string_view::npos) {
      // A last line without its LF may still carry the CR; keep it apart so that a line added
      // later completes the break instead of joining this line.
      const bool cr = text.back() == '\r';
      line.text = text.substr(0, text.size() - (cr ? 1 : 0));
      line.ending = text.substr(line.text.size());
      text = {};
    } else {
      const bool cr = nl > 0 && text[nl - 1] == '\r';
      line.text = text.substr(0, cr ? nl - 1 : nl);
      line.ending = text.substr(line.text.size(), nl + 1 - line.text.size());
      if (!sawEnding) doc.m_newline = line.ending;
      sawEnding = true;
      text.remove_prefix(nl + 1);
    }
    doc.m_lines.push_back(line);
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  size_t size = m_bom.size();
  for (const Line& line : m_lines) size += line.text.size() + line.ending.size();
  std::string out;
  out.reserve(size);
  out += m_bom;
  for (const Line& line : m_lines) {
    out += line.text;
    out += line.ending;
  }
  return out;
}

IniDocument::Line IniDocument::Made(std::string text, std::string_view ending) {
  return {m_made.emplace_back(std::move(text)), ending};
}

std::optional<size_t> IniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < m_lines.size(); ++i) {
    auto name = HeaderName(m_lines[i].text);
    if (name && SameName(*name, Trim(section))) return i;
  }
  return std::nullopt;
}

size_t IniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < m_lines.size() && !HeaderName(m_lines[i].text)) ++i;
  return i;
}

std::optional<size_t> IniDocument::FindKey(size_t header, std::string_view key) const {
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    auto name = KeyName(m_lines[i].text);
    if (name && SameName(*name, Trim(key))) return i;
  }
  return std::nullopt;
}

std::optional<std::string_view> IniDocument::Get(std::string_view section,
                                                 std::string_view key) const {
  auto header = FindSection(section);
  if (!header) return std::nullopt;
  auto line = FindKey(*header, key);
  if (!line) return std::nullopt;
  return ValueOf(m_lines[*line].text);
}

std::vector<std::string_view> IniDocument::SectionNames() const {
  std::vector<std::string_view> names;
  for (const Line& line : m_lines) {
    if (auto name = HeaderName(line.text)) names.emplace_back(*name);
  }
  return names;
}

std::vector<std::string_view> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string_view> names;
  auto header = FindSection(section);
  if (!header) return names;
  const size_t end = SectionEnd(*header);
  for (size_t i = *header + 1; i < end; ++i) {
    if (auto name = KeyName(m_lines[i].text)) names.emplace_back(*name);
  }
  return names;
}

void IniDocument::Terminate(Line& line) const {
  if (line.ending.empty()) line.ending = m_newline;
  if (line.ending == "\r") line.ending = "\r\n";
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string_view::npos || key.empty() ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
    return false;
  }
  const std::string text = std::string(key) + "=" + std::string(value);
  auto header = FindSection(section);
  if (!header) {
    if (!m_lines.empty()) Terminate(m_lines.back());
    m_lines.push_back(Made("[" + std::string(section) + "]", m_newline));
    m_lines.push_back(Made(text, m_newline));
    return true;
  }
  if (auto line = FindKey(*header, key)) {
    m_lines[*line].text = Made(text, "").text;
    return true;
  }
  // After the section's last non-blank line, so that a blank line before the next section stays.
  size_t at = SectionEnd(*header);
  while (at > *header + 1 && Trim(m_lines[at - 1].text).empty()) --at;
  Terminate(m_lines[at - 1]);
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Made(text, m_newline));
  return true;
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  auto header = FindSection(section);
  if (!header) return;
  if (auto line = FindKey(*header, key))
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
}

void IniDocument::DeleteSection(std::string_view section) {
  auto header = FindSection(section);
  if (!header) return;
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*header),
                m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(*header)));
}
