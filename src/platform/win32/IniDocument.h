#pragma once
// An INI file held as its lines, so that a change touches only the line it is about and every
// other line (comments, blank lines, unknown sections) survives byte for byte. Sections and
// keys match without ASCII case; names and values are trimmed of blanks and tabs; a value
// enclosed in matching quotes loses them. The document refers to the text it was parsed from
// rather than copying it, so a file of any size is held once: the text must outlive the document.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  IniDocument(IniDocument&&) = default;
  IniDocument& operator=(IniDocument&&) = default;
  std::string Serialize() const;

  // Views into the parsed text (or into the document's own lines), valid while both live.
  std::optional<std::string_view> Get(std::string_view section, std::string_view key) const;
  std::vector<std::string_view> SectionNames() const;
  std::vector<std::string_view> KeyNames(std::string_view section) const;

  // Replaces the key's line, or adds it at the end of its section, or adds the section at the
  // end of the file. False when a name or the value would change the file's structure (a line
  // break anywhere, a '=' or a leading '[' or ';' in a key, a ']' in a section name).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

 private:
  IniDocument() = default;

  struct Line {
    std::string_view text;    // without its line break
    std::string_view ending;  // "\r\n", "\n", or "\r" or "" for a last line without LF
  };
  // A line the document made itself; its text lives in m_made.
  Line Made(std::string text, std::string_view ending);
  // Gives a line without LF (the last one) a complete line break, before a line follows it.
  void Terminate(Line& line) const;
  // Index of the section's header line; the section's lines run to the next header.
  std::optional<size_t> FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  std::optional<size_t> FindKey(size_t header, std::string_view key) const;

  std::string_view m_bom;
  std::string_view m_newline = "\r\n";
  std::vector<Line> m_lines;
  std::deque<std::string> m_made;  // a deque: growing it moves none of the texts lines refer to
};
