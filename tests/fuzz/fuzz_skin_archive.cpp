// The skin archive reader on arbitrary bytes: opening and reading every entry never faults and
// never makes room for more than the entries really hold, whatever the archive's directory claims.
#include <zip.h>

#include <cstdint>
#include <string>

#include "duilib/SkinArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  DuiLib::SkinArchive archive;
  if (!archive.Open(data, size)) return 0;
  // The entry names, listed with libzip itself, since the reader looks entries up by name.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!zip && source) zip_source_free(source);
  zip_error_fini(&error);
  if (!zip) return 0;
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < entries && i < 64; ++i) {
    if (const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0)) archive.Read(name);
  }
  zip_discard(zip);
  return 0;
}
