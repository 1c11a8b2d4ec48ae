#pragma once
// One synchronous HTTP POST of a multipart form (or of a plain body), waited for on the calling
// thread: no worker, no event bus, no callback. Its user is the crash-dump upload, which runs
// inside the crash filter. File parts are streamed from disk with their length given up front,
// so a file of any size is never held in memory.
//
// Each file part is preceded by a "filetype" part chosen by the upload kind:
//   1 "linkharbor", 2 "skyfern", 3 none, 4 "Tradelark"; any other kind sends no file parts.
// Perform fails without sending anything when a file part cannot be opened or is no regular file
// reached without a symbolic link (a link, a FIFO, a device, a folder), so that a caller never
// takes a file for sent that was not, and never sends what a link points at.

#include <string>
#include <vector>

struct UploadFormItem {
  std::string name;
  std::string value;
  std::u16string path;  // not empty: a file part whose content is this file
};

class CHttpUploader {
 public:
  CHttpUploader() = default;

  void AddFormItem(const UploadFormItem& item);
  void AddHeaderLine(const std::string& line) { m_headerLines.push_back(line); }
  // The whole request body, sent when no form item was added.
  void SetBody(const std::string& body) { m_body = body; }
  // Milliseconds for the whole transfer; 0 means no limit.
  void SetTimeout(int milliseconds) { m_timeout = milliseconds; }

  // True when the transfer completed without an error of the HTTP library, whatever the HTTP
  // status; response holds the reply body (or what had arrived).
  bool Perform(const std::string& url, std::string& response, int kind);

  // The URL as it is sent: everything after the slash that ends the host is escaped, slashes
  // included; "/" is appended when nothing follows the host; "" when the URL has no "://".
  static std::string EscapeUrlPath(const std::string& url);

 private:
  int m_timeout = 0;
  std::vector<UploadFormItem> m_items;
  std::vector<std::string> m_headerLines;
  std::string m_body;
  bool m_multipart = false;
};
