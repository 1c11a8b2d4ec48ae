/*
 * Holds a zip archive read with libzip straight from a caller's memory buffer, and reads its file
 * entries by name without regard to case. Open discards any archive already open before it builds
 * a buffer source over the bytes. Holds and Read both find entries through Locate. Read inflates
 * an entry in chunks up to the size the directory gives. LoadSkinFile tries the archive first,
 * then reads the name as a path on disk.
 */
#include "SkinArchive.h"

#include <zip.h>

#include <algorithm>

#include "win32/FileBytes.h"

namespace DuiLib {

SkinArchive::SkinArchive() = default;

SkinArchive::~SkinArchive() { Close(); }

void SkinArchive::Close() {
  if (m_zip) zip_discard(m_zip);
  m_zip = nullptr;
}

bool SkinArchive::Open(const void* data, size_t size) {
  Close();
  if (!data || size == 0) return false;
  zip_error_t error;
  zip_error_init(&error);
  // The last argument 0 tells libzip not to free the buffer, so the caller must keep it alive
  // while the archive is open.
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return false;
  }
  m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  // When opening fails, the source is still owned here and is freed.
  if (!m_zip) zip_source_free(source);
  // The archive's own size is kept to cap the reservation Read makes.
  m_size = m_zip ? size : 0;
  zip_error_fini(&error);
  return m_zip != nullptr;
}

zip_int64_t SkinArchive::Locate(std::string_view name) const {
  // A name ending in '/' is a folder entry, so it is never located as a file.
  if (!m_zip || name.empty() || name.back() == '/') return -1;
  return zip_name_locate(m_zip, std::string(name).c_str(), ZIP_FL_NOCASE);
}

bool SkinArchive::Holds(std::string_view name) const { return Locate(name) >= 0; }

std::optional<std::string> SkinArchive::Read(std::string_view name) const {
  const zip_int64_t index = Locate(name);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE))
    return std::nullopt;
  zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) return std::nullopt;
  // The directory's size is a claim: room is made for what actually inflates, never for more
  // than the archive's own size ahead of it.
  std::string bytes;
  // For example, a directory claiming 4 GiB inside a 1 MiB archive reserves only 1 MiB.
  bytes.reserve(static_cast<size_t>(std::min<zip_uint64_t>(stat.size, m_size)));
  char chunk[65536];
  zip_int64_t read = 0;
  while (bytes.size() < stat.size &&
         (read = zip_fread(file, chunk,
                           std::min<zip_uint64_t>(sizeof chunk, stat.size - bytes.size()))) > 0)
    bytes.append(chunk, static_cast<size_t>(read));
  zip_fclose(file);
  // A negative read is an inflate error; a shorter total means the entry is damaged.
  if (read < 0 || bytes.size() != stat.size) return std::nullopt;
  return bytes;
}

std::optional<std::string> LoadSkinFile(const SkinArchive& archive, std::string_view name) {
  if (auto bytes = archive.Read(name)) return bytes;
  if (name.empty()) return std::nullopt;
  const std::optional<FileBytes> file = FileBytes::Read(std::string(name));
  if (!file) return std::nullopt;
  return std::string(file->View());
}

}  // namespace DuiLib
