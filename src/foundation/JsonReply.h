#pragma once
// Reading the API server's JSON replies. The parse collects comments, reads the first complete
// value and ignores what follows it. The getters never throw: jsoncpp's own conversions do on a
// member of another type, and a reply is outside input, so each getter says whether the member
// is absent, of the asked type, or of another type.

#include <json/value.h>

#include <cstdint>
#include <string>

// False when the text holds no JSON value.
bool ParseJsonReply(const char* text, Json::Value& root);

// A member of an object; a null value when object is no object or lacks the member.
const Json::Value& GetJsonMember(const Json::Value& object, const char* key);
// The same as a pointer: null when object is no object, lacks the member or holds null there.
const Json::Value* FindJsonMember(const Json::Value& object, const char* key);

enum class JsonField { Absent, Read, WrongType };

// A member of an object; Absent when root is no object or has no such member (or it is null).
JsonField GetJsonInt(const Json::Value& object, const char* key, int& out);
JsonField GetJsonInt64(const Json::Value& object, const char* key, std::int64_t& out);
JsonField GetJsonUInt(const Json::Value& object, const char* key, unsigned& out);
JsonField GetJsonString(const Json::Value& object, const char* key, std::string& out);
