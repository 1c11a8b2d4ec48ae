#include "JsonReply.h"

#include <json/reader.h>
#include <json/value.h>
#include <malloc.h>

#include <cstring>

namespace {

// The end of the string whose opening quote is at text[open]: the next quote behind an even run
// of backslashes (an odd run escapes it), found with memchr, as a reply is mostly strings.
// length when the string does not end.
std::size_t StringEnd(const char* text, std::size_t length, std::size_t open) {
  for (std::size_t from = open + 1;;) {
    const void* found = std::memchr(text + from, '"', length - from);
    if (!found) return length;
    const std::size_t quote = static_cast<const char*>(found) - text;
    std::size_t run = quote;
    while (run > from && text[run - 1] == '\\') --run;
    if ((quote - run) % 2 == 0) return quote;
    from = quote + 1;
  }
}

// Whether text (of length bytes) holds at most maxValues values, counted as one plus every comma
// and every opening bracket outside strings and comments: jsoncpp needs a comma between two
// elements or members, so no text it reads builds more nodes than that. Strings and comments
// are told as jsoncpp tells them, so that no quote inside a comment hides the values after it.
bool ValuesWithin(const char* text, std::size_t length, std::size_t maxValues) {
  std::size_t values = 1;
  for (std::size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '"':
        i = StringEnd(text, length, i);
        break;
      case '/':
        if (i + 1 < length && text[i + 1] == '*') {
          for (i += 2; i + 1 < length && !(text[i] == '*' && text[i + 1] == '/');) ++i;
          ++i;
        } else if (i + 1 < length && text[i + 1] == '/') {
          for (i += 2; i < length && text[i] != '\n' && text[i] != '\r';) ++i;
        }
        break;
      case ',':
      case '[':
      case '{':
        if (++values > maxValues) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

bool ParseJsonReply(std::string_view text, Json::Value& root, JsonReplyBound bound) {
  if (text.size() > bound.bytes || !ValuesWithin(text.data(), text.size(), bound.values))
    return false;
    // The classic reader's rules: comments kept, trailing text after the first value ignored.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader;
  // The reader throws on nesting deeper than its stack limit; such a text is no reply.
  try {
    return reader.parse(text.data(), text.data() + text.size(), root, true);
  } catch (const Json::Exception&) {
    return false;
  }
#pragma GCC diagnostic pop
}

ReplyMemoryRelease::~ReplyMemoryRelease() {
  if (m_large) malloc_trim(0);
}

const Json::Value* FindJsonMember(const Json::Value& object, const char* key) {
  if (!object.isObject()) return nullptr;
  const Json::Value* member = object.find(key, key + std::strlen(key));
  return member && !member->isNull() ? member : nullptr;
}

const Json::Value& GetJsonMember(const Json::Value& object, const char* key) {
  static const Json::Value null;
  const Json::Value* member = FindJsonMember(object, key);
  return member ? *member : null;
}

// The one shape of every typed getter: absent, of the asked type, or of another type.
template <typename T>
JsonField ReadMember(const Json::Value& object, const char* key, T& out,
                     bool (Json::Value::*isType)() const, T (Json::Value::*asType)() const) {
  const Json::Value* member = FindJsonMember(object, key);
  if (!member) return JsonField::Absent;
  if (!(member->*isType)()) return JsonField::WrongType;
  out = (member->*asType)();
  return JsonField::Read;
}

JsonField GetJsonInt64(const Json::Value& object, const char* key, std::int64_t& out) {
  return ReadMember<std::int64_t>(object, key, out, &Json::Value::isInt64, &Json::Value::asInt64);
}

JsonField GetJsonInt(const Json::Value& object, const char* key, int& out) {
  return ReadMember<int>(object, key, out, &Json::Value::isInt, &Json::Value::asInt);
}

JsonField GetJsonUInt(const Json::Value& object, const char* key, unsigned& out) {
  return ReadMember<unsigned>(object, key, out, &Json::Value::isUInt, &Json::Value::asUInt);
}

JsonField GetJsonString(const Json::Value& object, const char* key, std::string& out) {
  return ReadMember<std::string>(object, key, out, &Json::Value::isString, &Json::Value::asString);
}
