#pragma once
// An INI file held as its text, so that a change touches only the line it is about and every
// other line (comments, blank lines, unknown sections) survives byte for byte. Sections and
// keys match without ASCII case; names and values are trimmed of blanks and tabs; a value
// enclosed in matching quotes loses them. The document keeps no record of its lines: each
// lookup walks the text once, skipping blank lines in a tight loop, so a file of any size and any
// mix of lines costs its own bytes and nothing more. It refers to the text it was parsed from
// until its first change (which makes a copy of its own): that text must outlive it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  IniDocument(IniDocument&&) = default;
  IniDocument& operator=(IniDocument&&) = default;
  std::string Serialize() const;

  // Whether a value written with Set is given back by Get (and by the profile calls, which end
  // a text at its first zero) as it is: no line break or zero byte, no blank or tab at either
  // end, not enclosed in matching quotes.
  static bool ReadsBackWhole(std::string_view value);

  // A view into the document's text, valid until the next change.
  std::optional<std::string_view> Get(std::string_view section, std::string_view key) const;
  // Calls visit with each name, in the file's order, until it returns false.
  void VisitSectionNames(const std::function<bool(std::string_view)>& visit) const;
  void VisitKeyNames(std::string_view section,
                     const std::function<bool(std::string_view)>& visit) const;

  // Replaces the key's line, or adds it after the last line of its section that is not blank,
  // or adds the section at the end of the file. False when a name or the value would change the
  // file's structure (a line break anywhere, a '=' or a leading '[' or ';' in a key, a ']' in a
  // section name).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

 private:
  IniDocument() = default;

  // A line that is not blank: where it begins, its text without its line break, and where the
  // next line begins.
  struct Line {
    std::size_t begin;
    std::string_view text;
    std::size_t next;
  };
  // The first line at or after offset that is not blank; nothing at the end of the text.
  std::optional<Line> NextLine(std::size_t offset) const;
  std::optional<Line> FindSection(std::string_view section) const;
  // Calls visit with each line of the section after its header, until it returns false; gives
  // back the last line visited and where the section ends (the next header, or the text's end).
  struct SectionWalk {
    std::optional<Line> last;
    std::size_t end;
  };
  SectionWalk WalkSection(const Line& header, const std::function<bool(const Line&)>& visit) const;
  std::optional<Line> FindKey(const Line& header, std::string_view key) const;
  // The line break that completes an unterminated last line, before a line is added after it.
  std::string_view CompletingBreak() const;
  // Replaces removed bytes at offset with inserted; the document then owns its text.
  void Splice(std::size_t offset, std::size_t removed, std::string_view inserted);

  std::string_view Text() const { return m_own ? std::string_view(*m_own) : m_source; }

  std::string_view m_source;
  std::optional<std::string> m_own;  // once changed
  std::size_t m_bodyBegin = 0;       // after a UTF-8 byte order mark
  bool m_crlf = true;                // the first line break seen, CR LF when none is
};
