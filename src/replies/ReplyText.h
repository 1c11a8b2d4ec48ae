#pragma once
// The text of a reply as its readers take it: up to the body's first zero byte, as the HTTP
// client's zero-terminated body has always been read.

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

#include "foundation/JsonReply.h"

std::string_view UpToZero(std::string_view body);

// A reply that carries text to show, in the thread's ANSI code page. In a UTF-8 page well-formed
// text is its own conversion and is read where it lies: a long reply is not copied.
class AnsiReplyText {
 public:
  explicit AnsiReplyText(std::string_view body);
  AnsiReplyText(const AnsiReplyText&) = delete;
  AnsiReplyText& operator=(const AnsiReplyText&) = delete;

  // Nothing when the body does not convert.
  std::optional<std::string_view> Text() const;

 private:
  std::string_view m_text;
  std::optional<std::string> m_converted;
  bool m_readable = true;
};

// The body converted with AnsiReplyText and parsed with ParseJsonReply.
bool ParseAnsiReply(std::string_view body, Json::Value& root, JsonReplyBound bound = kReplyBound);
