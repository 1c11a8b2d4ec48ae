// The parse of every reply on arbitrary text: it never faults or throws, and a text it takes
// within a bound of values never builds more values than that, whatever strings, escapes and
// comments it holds.
#include <json/value.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/JsonReply.h"

namespace {

std::size_t ValuesOf(const Json::Value& value) {
  std::size_t values = 1;
  if (value.isArray() || value.isObject())
    for (const Json::Value& inner : value) values += ValuesOf(inner);
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::size_t bound : {1u, 8u, 64u}) {
    Json::Value root;
    if (ParseJsonReply(text.c_str(), root, {bound, SIZE_MAX}) && ValuesOf(root) > bound)
      std::abort();
  }
  return 0;
}
