/*
 * Drives CHttpUploader against a raw local server that records each request whole. Parse splits a
 * recorded multipart request into its head and its parts, so tests can check each part's headers
 * and content in the order sent. The fixture gives every test a temporary folder named after the
 * process and removes it afterwards; File writes into it and hands back the path as the UTF-16
 * text that AddFormItem takes. The tests cover how the kind passed to Perform shapes the parts,
 * the file part's name, status and transfer failures, files that are not regular, plain bodies and
 * URL path escaping.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/CHttpUploader.h"
#include "foundation/TextConversion.h"
#include "support/RawHttpServer.h"

namespace {

struct Part {
  std::string headers;
  std::string content;
};

struct Upload {
  std::string head;
  std::vector<Part> parts;
};

// Splits a raw multipart request into its head and its parts, in the order sent.
Upload Parse(const std::string& raw) {
  Upload upload;
  const auto headEnd = raw.find("\r\n\r\n");
  // The head keeps the CR LF of its last header line, so searches for "\r\n" after the boundary
  // find the end of that line.
  upload.head = raw.substr(0, headEnd + 2);
  const auto boundaryAt = upload.head.find("boundary=");
  // A plain body has no boundary, so only the head is returned and parts stays empty.
  if (boundaryAt == std::string::npos) return upload;
  const std::string boundary =
      "--" +
      upload.head.substr(boundaryAt + 9, upload.head.find("\r\n", boundaryAt) - boundaryAt - 9);
  const std::string body = raw.substr(headEnd + 4);
  std::size_t at = body.find(boundary);
  while (at != std::string::npos) {
    const std::size_t start = at + boundary.size() + 2;  // past the boundary's CR LF
    const std::size_t next = body.find("\r\n" + boundary, start);
    // The loop ends at the closing delimiter, the boundary followed by "--", or when no further
    // boundary follows.
    if (next == std::string::npos || body.compare(at + boundary.size(), 2, "--") == 0) break;
    const std::string part = body.substr(start, next - start);
    const auto split = part.find("\r\n\r\n");
    // The headers keep their final CR LF; the content begins after the blank line and ends before
    // the CR LF that precedes the next boundary.
    upload.parts.push_back({part.substr(0, split + 2), part.substr(split + 4)});
    // Skipping the two characters of that CR LF puts at on the next boundary itself.
    at = next + 2;
  }
  return upload;
}

class HttpUploaderTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("uploader-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::u16string File(const std::string& utf8Name, const std::string& bytes) {
    const std::filesystem::path path = folder / utf8Name;
    std::ofstream(path, std::ios::binary) << bytes;
    return Utf8ToUnicode(path.string());
  }

  std::filesystem::path folder;
};

TEST_F(HttpUploaderTest, SendsACrashDumpAsKindFour) {
  RawHttpServer server(RawHttpServer::Response(200, "saved"));
  // The dump contains a zero byte, which must arrive unchanged in the file part.
  const std::string dump("MDMP\0\x01\x02", 7);
  CHttpUploader uploader;
  uploader.AddFormItem({"file", "", File("Skyfern-20260105-120000-V1.0.0.1Sky.dmp", dump)});
  std::string response;
  ASSERT_TRUE(uploader.Perform(server.Url("/download/DmpUpload.php"), response, 4));
  EXPECT_EQ(response, "saved");

  const Upload upload = Parse(server.WaitForRequests(1).at(0));
  // Everything after the host is escaped, so the slash inside the path goes out as %2F.
  EXPECT_EQ(upload.head.substr(0, upload.head.find("\r\n")),
            "POST /download%2FDmpUpload.php HTTP/1.1");
  EXPECT_NE(upload.head.find("\r\nUser-Agent: libcurl-agent/1.0\r\n"), std::string::npos);
  ASSERT_EQ(upload.parts.size(), 2u);
  EXPECT_EQ(upload.parts[0].headers, "Content-Disposition: form-data; name=\"filetype\"\r\n");
  EXPECT_EQ(upload.parts[0].content, "Tradelark");
  EXPECT_EQ(upload.parts[1].headers,
            "Content-Disposition: form-data; name=\"file\"; "
            "filename=\"Skyfern-20260105-120000-V1.0.0.1Sky.dmp\"\r\n"
            "Content-Type: application/octet-stream\r\n");
  EXPECT_EQ(upload.parts[1].content, dump);
}

TEST_F(HttpUploaderTest, TheKindDecidesTheFileParts) {
  struct Case {
    int kind;
    std::vector<std::string> partNames;
    const char* fileType;
  };
  // Kinds 1 and 2 put a filetype part with their own text between the note and the file. Kind 3
  // sends the file without one, and kinds 0 and 5 send only the note.
  const Case cases[] = {
      {1, {"note", "filetype", "file"}, "linkharbor"},
      {2, {"note", "filetype", "file"}, "skyfern"},
      {3, {"note", "file"}, nullptr},
      {0, {"note"}, nullptr},
      {5, {"note"}, nullptr},
  };
  for (const Case& c : cases) {
    RawHttpServer server(RawHttpServer::Response(200, ""));
    CHttpUploader uploader;
    uploader.AddFormItem({"note", "text item", u""});
    uploader.AddFormItem({"file", "", File("a.dmp", "bytes")});
    std::string response;
    ASSERT_TRUE(uploader.Perform(server.Url("/up"), response, c.kind)) << c.kind;
    const Upload upload = Parse(server.WaitForRequests(1).at(0));
    std::vector<std::string> names;
    for (const Part& part : upload.parts) {
      // Each part's name is read between name=" and the next quote.
      const auto at = part.headers.find("name=\"") + 6;
      names.push_back(part.headers.substr(at, part.headers.find('"', at) - at));
    }
    EXPECT_EQ(names, c.partNames) << c.kind;
    ASSERT_FALSE(upload.parts.empty());
    EXPECT_EQ(upload.parts[0].content, "text item");
    if (c.fileType) {
      EXPECT_EQ(upload.parts[1].content, c.fileType) << c.kind;
    }
  }
}

TEST_F(HttpUploaderTest, NamesTheFilePartInUtf8WithoutItsFolder) {
  RawHttpServer server(RawHttpServer::Response(200, ""));
  CHttpUploader uploader;
  uploader.AddFormItem({"file", "", File("崩溃日志Sky.dmp", "x")});
  std::string response;
  ASSERT_TRUE(uploader.Perform(server.Url("/up"), response, 3));
  const Upload upload = Parse(server.WaitForRequests(1).at(0));
  ASSERT_EQ(upload.parts.size(), 1u);
  // The header must carry only the file's own name, with no folder, in the byte form given here.
  EXPECT_NE(upload.parts[0].headers.find(
                "filename=\"\xE5\xB4\xA9\xE6\xBA\x83\xE6\x97\xA5\xE5\xBF\x97Sky.dmp\""),
            std::string::npos)
      << upload.parts[0].headers;
}

TEST_F(HttpUploaderTest, AnErrorStatusStillCountsAsSent) {
  RawHttpServer server(RawHttpServer::Response(404, "no such page"));
  CHttpUploader uploader;
  uploader.AddFormItem({"file", "", File("b.dmp", "b")});
  std::string response;
  // A 404 still counts as sent: Perform returns true and response holds the error page.
  EXPECT_TRUE(uploader.Perform(server.Url("/download/DmpUpload.php"), response, 4));
  EXPECT_EQ(response, "no such page");
}

// Only a regular file named by the path itself is sent: a link would send what it points at,
// and a FIFO would hold the caller until a writer came.
TEST_F(HttpUploaderTest, AFileThatIsMissingOrNoRegularFileFailsWithoutSending) {
  File("private.txt", "private bytes");
  const std::filesystem::path link = folder / "linkSky.dmp", fifo = folder / "fifoSky.dmp";
  std::filesystem::create_symlink(folder / "private.txt", link);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "dirSky.dmp");
  // A missing file, a symlink, a FIFO and a directory. Each must fail before any connection, and
  // each must still clear the stale response.
  for (const char* name : {"gone.dmp", "linkSky.dmp", "fifoSky.dmp", "dirSky.dmp"}) {
    RawHttpServer server(RawHttpServer::Response(200, ""));
    CHttpUploader uploader;
    uploader.AddFormItem({"file", "", Utf8ToUnicode((folder / name).string())});
    std::string response = "stale";
    EXPECT_FALSE(uploader.Perform(server.Url("/up"), response, 4)) << name;
    EXPECT_EQ(response, "") << name;
    EXPECT_EQ(server.Connections(), 0u) << name;
  }
  // The link and the FIFO are left in place by the failed attempts.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(HttpUploaderTest, TransferFailuresAreFailures) {
  int closedPort;
  { closedPort = RawHttpServer("").Port(); }
  std::string response;
  CHttpUploader refused;
  refused.SetBody("x");
  EXPECT_FALSE(
      refused.Perform("http://127.0.0.1:" + std::to_string(closedPort) + "/up", response, 4));
  // A URL without a scheme fails as well.
  EXPECT_FALSE(refused.Perform("127.0.0.1/up", response, 4));

  RawHttpServer silent("");
  CHttpUploader bounded;
  // The timeout bounds the wait on a server that accepts but never answers, so Perform fails
  // instead of hanging.
  bounded.SetTimeout(300);
  bounded.AddFormItem({"file", "", File("c.dmp", "c")});
  EXPECT_FALSE(bounded.Perform(silent.Url("/up"), response, 4));
}

TEST_F(HttpUploaderTest, SendsAPlainBodyWithItsHeaderLines) {
  RawHttpServer server(RawHttpServer::Response(200, ""));
  CHttpUploader uploader;
  // The body goes out as given, after the head, with the extra header line among the headers.
  uploader.SetBody("a=1&b=2");
  uploader.AddHeaderLine("X-Trace: 7");
  std::string response;
  ASSERT_TRUE(uploader.Perform(server.Url("/form"), response, 4));
  const std::string raw = server.WaitForRequests(1).at(0);
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /form HTTP/1.1");
  EXPECT_NE(raw.find("\r\nX-Trace: 7\r\n"), std::string::npos);
  EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), "a=1&b=2");
}

// The scheme, host and port stay as they are, and every character after the first slash following
// the host is percent-escaped. A host without a path gains "/", and a URL without a scheme gives
// an empty string.
TEST(HttpUploaderEscape, EscapesEverythingAfterTheHost) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://up.example.com/download/DmpUpload.php",
       "http://up.example.com/download%2FDmpUpload.php"},
      {"http://up.example.com:8080/a b/c?d=e&f",
       "http://up.example.com:8080/a%20b%2Fc%3Fd%3De%26f"},
      {"http://up.example.com", "http://up.example.com/"},
      {"http://up.example.com/", "http://up.example.com/"},
      {"up.example.com/download", ""},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(CHttpUploader::EscapeUrlPath(url), expected) << url;
}

}  // namespace
