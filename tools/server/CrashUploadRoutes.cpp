/*
 * Adds one POST route that stores a crash dump sent as a multipart form. The filetype part must
 * read exactly "Tradelark", and the file part's name is reduced by SafeUploadName. The content is
 * written to a ".part" file, which is then renamed to the first free name in the upload folder.
 */
#include "CrashUploadRoutes.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string SafeUploadName(const std::string& fileName) {
  // Keeps what follows the last slash or backslash, then turns every character other than
  // alphanumerics, '.', '-' and '_' into '_': "..\\a b.dmp" gives "a_b.dmp".
  std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  // An empty name or one made of dots only, such as "..", is refused; longer names are cut to 200
  // characters.
  if (name.find_first_not_of('.') == std::string::npos) return "";
  return name.substr(0, 200);
}

void AddCrashUploadRoutes(httplib::Server& server, StandInContext& context) {
  // This length limit is set on the whole server, not only on this route.
  server.set_payload_max_length(256 * 1024 * 1024);
  // The uploader escapes the path's inner slash; accept it either way.
  server.Post(R"(/download(?:/|%2[Ff])DmpUpload\.php)", [&context](const httplib::Request& req,
                                                                   httplib::Response& res) {
    const auto refuse = [&res](const std::string& why) {
      res.status = 400;
      res.set_content(why + "\n", "text/plain");
    };
    if (!req.is_multipart_form_data()) return refuse("not a multipart form");
    if (!req.has_file("filetype") || req.get_file_value("filetype").content != "Tradelark")
      return refuse("filetype must be Tradelark");
    if (!req.has_file("file")) return refuse("no part named file");
    const httplib::MultipartFormData file = req.get_file_value("file");
    const std::string name = SafeUploadName(file.filename);
    if (name.empty()) return refuse("the file part has no usable file name");

    std::error_code error;
    fs::create_directories(context.uploadDir, error);
    fs::path target = fs::path(context.uploadDir) / name;
    // A taken name gets ".1", ".2" and so on, tried up to ".999".
    for (int n = 1; fs::exists(target) && n < 1000; ++n)
      target = fs::path(context.uploadDir) / (name + "." + std::to_string(n));
    // Writing under a ".part" name first means the final name appears only after the whole content
    // was flushed.
    const fs::path partial = target.string() + ".part";
    {
      std::ofstream out(partial, std::ios::binary);
      out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
      if (!out.flush()) {
        fs::remove(partial, error);
        res.status = 500;
        return res.set_content("could not store the file\n", "text/plain");
      }
    }
    fs::rename(partial, target, error);
    std::printf("crash dump stored: %s (%zu bytes)\n", target.c_str(), file.content.size());
    std::fflush(stdout);
    res.set_content("ok\n", "text/plain");
  });
}
