#pragma once
// Reading the API server's JSON replies. The parse collects comments, reads the first complete
// value and ignores what follows it. The getters never throw: jsoncpp's own conversions do on a
// member of another type, and a reply is outside input, so each getter says whether the member
// is absent, of the asked type, or of another type.
//
// A reply costs in proportion to its values and its bytes: jsoncpp builds a node of about 100
// bytes for each value (a 16 MiB body of 5.6 million empty objects took 900 MB and 6 s before
// any reader saw it), and decodes a string at some 25 ns a byte (a 12 MB nickname took 0.3 s).
// So a text longer than its bound, or with more values (counted in one pass that knows strings,
// escapes and comments as jsoncpp does), is refused as no JSON before a node is built.

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct JsonReplyBound {
  std::size_t values;
  std::size_t bytes;
};

// Every reply but the goods list, which is read off the UI thread: about 10 MB and a few tens of
// milliseconds of parsing at most, many times what a login or a lottery of 1,000 prizes holds.
constexpr JsonReplyBound kReplyBound{100000, 2u << 20};

// False when the text holds no JSON value, or more values (an empty array or object counts as
// two) or bytes than the bound.
bool ParseJsonReply(std::string_view text, Json::Value& root, JsonReplyBound bound = kReplyBound);

// glibc keeps the pages of freed small blocks that lie below a block still in use, so a large
// reply's tree stays resident after it is freed. Made before a reply's text and tree and so
// destroyed after them, this hands those pages back to the system when the reply was large.
class ReplyMemoryRelease {
 public:
  static constexpr std::size_t kLargeReplyBytes = 8u << 20;

  explicit ReplyMemoryRelease(std::size_t replyBytes) : m_large(replyBytes >= kLargeReplyBytes) {}
  ~ReplyMemoryRelease();
  ReplyMemoryRelease(const ReplyMemoryRelease&) = delete;
  ReplyMemoryRelease& operator=(const ReplyMemoryRelease&) = delete;

 private:
  bool m_large;
};

// The reading of a reply off the UI thread (CBackgroundJobs): it owns its copy of the body (the
// callback's is valid only during the call). The release goes with the work, which the job
// destroys on its thread once the result is handed over and what is left of it is freed.
template <typename Read>
auto ReadingOf(std::string body, Read read) {
  const std::size_t bytes = body.size();
  return [body = std::move(body), read,
          release = std::make_shared<const ReplyMemoryRelease>(bytes)]() mutable {
    const std::string text = std::move(body);
    return read(text);
  };
}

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
