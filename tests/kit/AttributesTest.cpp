// Layout attribute values, the skin archive, and the COM strings and ids of the browser control.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>

#include "KitCanvas.h"
#include "duilib/SkinArchive.h"
#include "duilib/WebBrowser.h"

namespace kit_test {
namespace {

// Each case pairs a colour text with what ParseColor should give. Eight hex digits keep their
// leading alpha, so #00FF0000 stays fully transparent. Six digits get an opaque alpha, so #666666
// becomes 0xFF666666. A wrong digit count, a non-hex digit or an empty text give no value at all.
TEST(AttributesTest, ColoursCarryTheirAlphaFirstOrAreOpaque) {
  struct Case {
    const char16_t* text;
    std::optional<DWORD> color;
  } cases[] = {
      {u"#FF5093EE", 0xFF5093EE}, {u"#ffffffff", 0xFFFFFFFF}, {u"#666666", 0xFF666666},
      {u"#00FF0000", 0x00FF0000}, {u"#12345", std::nullopt},  {u"#GG000000", std::nullopt},
      {u"", std::nullopt},
  };
  // The failure message narrows each char16_t unit to a char, which keeps its meaning for these
  // ASCII-only cases.
  for (const Case& c : cases)
    EXPECT_EQ(ParseColor(c.text), c.color)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(AttributesTest, RectanglesAndPictureDescriptions) {
  // Negative numbers are kept as they are, so "40,-2,0,0" gives a top of -2.
  RECT padding = ParseRect(u"40,-2,0,0");
  EXPECT_EQ(padding.left, 40);
  EXPECT_EQ(padding.top, -2);
  // With only two numbers given, the four sides sum to 3 + 4 = 7, so the two missing sides add
  // nothing in total.
  RECT partial = ParseRect(u"3,4");
  EXPECT_EQ(partial.left + partial.top + partial.right + partial.bottom, 7);

  // A description without key='value' pairs is taken whole as the file name, and it has no
  // destination rectangle.
  ImageSpec bare = ParseImageSpec(u"tradelark/loading.png");
  EXPECT_EQ(bare.file, "tradelark/loading.png");
  EXPECT_FALSE(bare.hasDest);
  // A quoted file name may hold non-ASCII text and comes back as UTF-8, while dest's four numbers
  // fill the rectangle.
  ImageSpec badge = ParseImageSpec(u"file='title/话费正常.png' dest='1,1,39,12'");
  EXPECT_EQ(badge.file, "title/话费正常.png");
  ASSERT_TRUE(badge.hasDest);
  EXPECT_EQ(badge.dest.right, 39);
  EXPECT_EQ(badge.dest.bottom, 12);
  EXPECT_EQ(ParseImageSpec(u"").file, "");
}

TEST(AttributesTest, AttributesTheKitDoesNotKnowAreIgnored) {
  // The label mixes attributes the kit reads with sepwidth and wobble. The build must still
  // succeed, and text, font and the float position must still apply.
  Layout layout(
      uR"(<Window size="100,40"><VerticalLayout>
      <Label name="t" float="true" pos="0,0,100,21" text="退出" font="4" size="24" sepwidth="24" wobble="x" />
    </VerticalLayout></Window>)");
  auto* label = layout.Find<CLabelUI>(u"t");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), u"退出");
  EXPECT_EQ(label->GetFont(), 4);
  // The width comes from pos: 100 - 0.
  EXPECT_EQ(label->GetWidth(), 100);
}

TEST(SkinArchiveTest, ReadsFileEntriesWithoutCaseAndNothingElse) {
  // The names are looked up without regard to case: "TITLE/抽奖正常.PNG" finds its entry, and the
  // bytes after the first one spell the PNG signature.
  UseSkinArchive();
  const SkinArchive& archive = CPaintManagerUI::GetResourceArchive();
  auto layout = archive.Read("TradeLarkMain.xml");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->substr(0, 5), "<?xml");
  auto picture = archive.Read("TITLE/抽奖正常.PNG");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->substr(1, 3), "PNG");
  // A name ending in a slash, or one absent from the archive, reads as nothing.
  EXPECT_FALSE(archive.Read("exit/"));
  EXPECT_FALSE(archive.Read("exit/missing.png"));
}

TEST(SkinArchiveTest, RefusesBytesThatAreNoArchive) {
  SkinArchive archive;
  // The bytes open with a local-header signature but are no archive, so Open fails. A reader that
  // was never opened reads nothing.
  std::string garbage = "PK\x03\x04 certainly not a zip";
  EXPECT_FALSE(archive.Open(garbage.data(), garbage.size()));
  EXPECT_FALSE(archive.Open(nullptr, 0));
  EXPECT_FALSE(archive.Read("anything"));
}

// Appends the low `bytes` bytes of value, least significant first. For example, 0x04034b50 with 4
// bytes gives "PK\x03\x04".
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A zip of one deflated entry whose headers claim the given uncompressed size.
std::string ZipOfOneEntry(const std::string& name, const std::string& content,
                          std::uint32_t claimedSize) {
  // The output buffer is deflate's worst-case bound plus some slack, so that one deflate call with
  // Z_FINISH can complete.
  std::string deflated(compressBound(static_cast<uLong>(content.size())) + 16, '\0');
  z_stream z{};
  // Window bits of -15 select raw deflate, with no zlib header or trailer, which is the form a
  // method-8 zip entry holds.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(deflated.data());
  z.avail_out = static_cast<uInt>(deflated.size());
  deflate(&z, Z_FINISH);
  // Trims the buffer to the bytes deflate actually wrote.
  deflated.resize(z.total_out);
  deflateEnd(&z);
  // The CRC covers the uncompressed content, and both headers carry it through common.
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  // version, flags, method 8, time, date, crc, sizes, name length, extra length
  auto common = [&](std::string& out) {
    PutLittleEndian(out, 20, 2);
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, 8, 2);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, crc, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(deflated.size()), 4);
    // Only the uncompressed size may lie. The compressed size is always the true one, so the
    // reader can still find and inflate the data.
    PutLittleEndian(out, claimedSize, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(name.size()), 2);
    PutLittleEndian(out, 0, 2);
  };
  std::string zip;
  // The local header sits at offset 0, which is the offset the directory entry below points at.
  PutLittleEndian(zip, 0x04034b50, 4);
  common(zip);
  zip += name + deflated;
  // The central directory starts right after the entry's data. Its offset and its size both go
  // into the end record.
  const auto directoryAt = static_cast<std::uint32_t>(zip.size());
  PutLittleEndian(zip, 0x02014b50, 4);
  PutLittleEndian(zip, 20, 2);  // made by
  common(zip);
  PutLittleEndian(zip, 0, 2);  // comment length
  PutLittleEndian(zip, 0, 2);  // disk
  PutLittleEndian(zip, 0, 2);  // internal attributes
  PutLittleEndian(zip, 0, 4);  // external attributes
  PutLittleEndian(zip, 0, 4);  // local header offset
  zip += name;
  const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directoryAt;
  // The end record holds the disk numbers as one 4-byte zero, then one entry on this disk and one
  // in total, then the directory's size and offset, and an empty comment.
  PutLittleEndian(zip, 0x06054b50, 4);
  PutLittleEndian(zip, 0, 4);  // disks
  PutLittleEndian(zip, 1, 2);
  PutLittleEndian(zip, 1, 2);
  PutLittleEndian(zip, directorySize, 4);
  PutLittleEndian(zip, directoryAt, 4);
  PutLittleEndian(zip, 0, 2);
  return zip;
}

// Reads the entry in a child process whose address space may grow by 512 MiB at most: 0 when
// it read nothing, 1 when it read something, 4 when it ran out of memory.
int ReadWithinHalfAGigabyte(const std::string& zip, const char* name) {
  // Forking keeps the address-space limit, and any failed allocation, inside the child process.
  const pid_t child = fork();
  if (child == 0) {
    // The first field of statm is the process's size in pages, so the limit is the current size
    // plus 512 MiB.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (512ull << 20);
    const rlimit bound{limit, limit};
    // The exit codes 2 and 3 both differ from the 0 that callers expect, so a setup failure can
    // never pass.
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(2);
    try {
      SkinArchive archive;
      if (!archive.Open(zip.data(), zip.size())) _exit(3);
      // _exit leaves the forked copy without running destructors or exit handlers.
      _exit(archive.Read(name) ? 1 : 0);
    } catch (const std::bad_alloc&) {
      _exit(4);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches no expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkinArchiveTest, AnEntrySizeIsTrustedNoFurtherThanTheArchivesOwnSize) {
  // With an honest size the entry reads back whole, which shows that the built zip itself is
  // sound.
  const std::string content(5000, 'x');
  const std::string honest = ZipOfOneEntry("a.xml", content, 5000);
  SkinArchive archive;
  ASSERT_TRUE(archive.Open(honest.data(), honest.size()));
  EXPECT_EQ(archive.Read("a.xml"), content) << "the fixture is a sound archive";

  // The claims are one byte over the truth and nearly 4 GiB. A reader that reserved the claimed
  // size would exhaust the child's limit and exit 4. Expecting 0 means the lying entry reads as
  // nothing.
  for (std::uint32_t claimed : {5001u, 0xFFFFFFF0u}) {
    const std::string lying = ZipOfOneEntry("a.xml", content, claimed);
    EXPECT_EQ(ReadWithinHalfAGigabyte(lying, "a.xml"), 0) << "claimed " << claimed;
  }
}

TEST(WebBrowserTest, BstrKeepsItsLengthAndGuidsParse) {
  BSTR text = SysAllocString(u"http://127.0.0.1/intro.html");
  ASSERT_NE(text, nullptr);
  // The URL is 27 UTF-16 units long, and SysStringLen must count exactly those.
  EXPECT_EQ(SysStringLen(text), 27u);
  EXPECT_EQ(std::u16string(text), u"http://127.0.0.1/intro.html");
  SysFreeString(text);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);

  GUID clsid{};
  // The braced text parses to the browser's class id. One hex digit fewer, or no braces, fails.
  ASSERT_TRUE(ParseGuid(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", clsid));
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_WebBrowser));
  EXPECT_FALSE(ParseGuid(u"{8856F961-340A-11D0-A96B-00C04FD705A}", clsid));
  EXPECT_FALSE(ParseGuid(u"8856F961-340A-11D0-A96B-00C04FD705A2", clsid));
}

}  // namespace
}  // namespace kit_test
