/*
 * Parses a reply text into a JsonCpp value and reads typed members of an object, telling an absent
 * member apart from one of another type. Every getter goes through Member, so a member set to null
 * counts as absent, and a value that is not an object gives absent for any key.
 */
#include "JsonReply.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>

bool ParseJsonReply(const char* text, Json::Value& root) {
  if (!text) return false;
    // The classic reader's rules: comments kept, trailing text after the first value ignored.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader;
  // The reader throws on nesting deeper than its stack limit; such a text is no reply.
  try {
    // The end pointer stops at the terminating zero, so bytes after an embedded zero are never
    // parsed.
    return reader.parse(text, text + std::strlen(text), root, true);
  } catch (const Json::Exception&) {
    return false;
  }
#pragma GCC diagnostic pop
}

namespace {

const Json::Value* Member(const Json::Value& object, const char* key) {
  if (!object.isObject()) return nullptr;
  // The begin/end form of find looks the key up without building a std::string.
  const Json::Value* member = object.find(key, key + std::strlen(key));
  // A member written as "key": null is reported as missing, just like a key that is not there.
  return member && !member->isNull() ? member : nullptr;
}

}  // namespace

const Json::Value& GetJsonMember(const Json::Value& object, const char* key) {
  // A shared empty value, so the returned reference stays valid after the call even when the key
  // is missing.
  static const Json::Value null;
  const Json::Value* member = Member(object, key);
  return member ? *member : null;
}

JsonField GetJsonInt64(const Json::Value& object, const char* key, std::int64_t& out) {
  const Json::Value* member = Member(object, key);
  if (!member) return JsonField::Absent;
  if (!member->isInt64()) return JsonField::WrongType;
  out = member->asInt64();
  return JsonField::Read;
}

JsonField GetJsonInt(const Json::Value& object, const char* key, int& out) {
  const Json::Value* member = Member(object, key);
  if (!member) return JsonField::Absent;
  if (!member->isInt()) return JsonField::WrongType;
  out = member->asInt();
  return JsonField::Read;
}

JsonField GetJsonUInt(const Json::Value& object, const char* key, unsigned& out) {
  const Json::Value* member = Member(object, key);
  if (!member) return JsonField::Absent;
  if (!member->isUInt()) return JsonField::WrongType;
  out = member->asUInt();
  return JsonField::Read;
}

JsonField GetJsonString(const Json::Value& object, const char* key, std::string& out) {
  const Json::Value* member = Member(object, key);
  if (!member) return JsonField::Absent;
  if (!member->isString()) return JsonField::WrongType;
  out = member->asString();
  return JsonField::Read;
}
