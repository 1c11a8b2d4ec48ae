/*
 * Cuts a reply at its first zero byte, converts it from UTF-8 to the ANSI code page, and parses
 * the result as JSON.
 */
#include "ReplyText.h"

#include "foundation/TextConversion.h"
#include "win32/CodePage.h"

std::string_view UpToZero(std::string_view body) { return body.substr(0, body.find('\0')); }

AnsiReplyText::AnsiReplyText(std::string_view body) : m_text(UpToZero(body)) {
  // m_text still points into the body here, so the body must outlive the object.
  if (GetThreadAnsiCodePage() == CP_UTF8 && IsWellFormedUtf8(m_text)) return;
  m_converted = TryUtf8ToAnsi(std::string(m_text));
  m_readable = m_converted.has_value();
  if (m_converted) m_text = *m_converted;
}

std::optional<std::string_view> AnsiReplyText::Text() const {
  if (!m_readable) return std::nullopt;
  return m_text;
}

bool ParseAnsiReply(std::string_view body, Json::Value& root, JsonReplyBound bound) {
  const AnsiReplyText text(body);
  return text.Text() && ParseJsonReply(*text.Text(), root, bound);
}
