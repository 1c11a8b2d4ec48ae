/*
 * Builds and runs one blocking libcurl POST from the items, header lines, body and timeout set on
 * the uploader. Perform escapes the URL path, then either builds a MIME form, with text parts as
 * they are and file parts streamed from files opened up front, or posts m_body as it stands. The
 * open files, the form and the header list are owned by smart pointers in Perform and live until
 * curl_easy_perform has returned, since libcurl reads from them during the transfer.
 */
#include "CHttpUploader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "CHttpClient.h"
#include "TextConversion.h"
#include "win32/DataFile.h"
#include "win32/PathText.h"

namespace {

const char* FileTypeOf(int kind) {
  switch (kind) {
    case 1:
      return "linkharbor";
    case 2:
      return "skyfern";
    case 4:
      return "Tradelark";
    default:
      return nullptr;
  }
}

// Kinds 1 to 4 send file parts; kind 3 sends them with no filetype part, since FileTypeOf gives
// null for it. Text parts are sent for any kind.
bool SendsFiles(int kind) { return kind >= 1 && kind <= 4; }

// The part's file name: the path without its folder.
std::string FileNameOf(const std::u16string& path) {
  // For example the path C:\dumps\a.dmp gives a.dmp; a path with no slash or backslash is returned
  // whole.
  const std::string utf8 = UnicodeToUtf8(path);
  const auto slash = utf8.find_last_of("/\\");
  return slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* stream) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(stream));
}

// The transfer is never aborted from here.
int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return 0; }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The file part's file, with its size: only a regular file named by the path itself. A symbolic
// link would send the file it points to, and a FIFO or a device would block the caller (the
// crash filter) or never end.
OpenFile OpenRegularFile(const std::string& path, long* size) {
  struct stat st;
  const int fd = OpenDataFile(path, O_RDONLY | O_NOFOLLOW, &st);
  if (fd < 0) return nullptr;
  // On success the FILE owns fd and closes it; only when fdopen fails must the descriptor be
  // closed here.
  OpenFile file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  *size = static_cast<long>(st.st_size);
  return file;
}

// One deleter for three libcurl objects, the overload picked by the pointer type each unique_ptr
// holds.
struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void AddTextPart(curl_mime* mime, const std::string& name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_name(part, name.c_str());
  curl_mime_data(part, value.data(), value.size());
}

}  // namespace

void CHttpUploader::AddFormItem(const UploadFormItem& item) {
  m_items.push_back(item);
  m_multipart = true;
}

std::string CHttpUploader::EscapeUrlPath(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto slash = url.find('/', scheme + 3);
  if (slash == std::string::npos) return url + "/";
  return url.substr(0, slash + 1) + CHttpClient::Escape(url.substr(slash + 1));
}

bool CHttpUploader::Perform(const std::string& url, std::string& response, int kind) {
  response.clear();
  std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
  if (!handle) return false;
  CURL* curl = handle.get();
  const std::string target = EscapeUrlPath(url);
  if (target.empty()) return false;

  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CHttpClient::WriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
  // The uploader runs inside the crash filter, among other threads: no signals from libcurl.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

  // Declared before the form, so the files close after it is freed; each must stay open until the
  // transfer ends, since ReadFromFile reads from it.
  std::vector<OpenFile> files;
  std::unique_ptr<curl_mime, CurlCleanup> mime;
  if (m_multipart) {
    mime.reset(curl_mime_init(curl));
    for (const auto& item : m_items) {
      if (item.path.empty()) {
        AddTextPart(mime.get(), item.name, item.value);
        continue;
      }
      if (!SendsFiles(kind)) continue;
      long size = 0;
      OpenFile file = OpenRegularFile(FileSystemPath(item.path.c_str()), &size);
      // One file that cannot be opened ends Perform before anything is sent; the parts and files
      // already made are freed by their owners.
      if (!file) return false;
      if (const char* fileType = FileTypeOf(kind)) AddTextPart(mime.get(), "filetype", fileType);
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, item.name.c_str());
      // The size is given up front, so libcurl knows the part's length and pulls the content
      // through ReadFromFile instead of holding it.
      curl_mime_data_cb(part, size, ReadFromFile, nullptr, nullptr, file.get());
      curl_mime_filename(part, FileNameOf(item.path).c_str());
      curl_mime_type(part, "application/octet-stream");
      files.push_back(std::move(file));
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
  } else {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_body.c_str());
  }

  std::unique_ptr<curl_slist, CurlCleanup> headers;
  for (const auto& line : m_headerLines) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (!extended) return false;
    // Once the list exists curl_slist_append returns the same head, so the old owner is released
    // first; resetting to that same pointer would free the list still in use.
    headers.release();
    headers.reset(extended);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (m_timeout != 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout));
  curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);

  return curl_easy_perform(curl) == CURLE_OK;
}
