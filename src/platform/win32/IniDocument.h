#pragma once
// An INI file held as its lines, so that a change touches only the line it is about and every
// other line (comments, blank lines, unknown sections) survives byte for byte. Sections and
// keys match without ASCII case; names and values are trimmed of blanks and tabs; a value
// enclosed in matching quotes loses them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  std::string Serialize() const;

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Replaces the key's line, or adds it at the end of its section, or adds the section at the
  // end of the file. False when a name or the value would change the file's structure (a line
  // break anywhere, a '=' or a leading '[' or ';' in a key, a ']' in a section name).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

 private:
  struct Line {
    std::string text;    // without its line break
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
  };
  // Index of the section's header line; the section's lines run to the next header.
  std::optional<size_t> FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  std::optional<size_t> FindKey(size_t header, std::string_view key) const;

  std::string m_bom;
  std::string m_newline = "\r\n";
  std::vector<Line> m_lines;
};
