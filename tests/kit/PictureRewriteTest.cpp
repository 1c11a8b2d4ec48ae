// A picture file written anew under the same name shows its new content when it is set again,
// however little its file's identity tells: a file rewritten in place within the time stamps'
// resolution keeps its inode, size and modification time, and a file the program puts in place
// may be given a reused inode number.

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "KitCanvas.h"
#include "win32/FileReplace.h"

namespace kit_test {
namespace {

struct stat StatOf(const char* path) {
  struct stat info {};
  EXPECT_EQ(stat(path, &info), 0);
  return info;
}

// An 8 x 8 BMP of one colour, as the program's QR bitmap is written: pictures of one size are
// files of one size.
std::string BmpOf(std::uint32_t colour) {
  constexpr int kSide = 8, kRowBytes = kSide * 3, kPixelBytes = kRowBytes * kSide;
  std::string bmp(54 + kPixelBytes, '\0');
  const auto put = [&bmp](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>(value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, bmp.size(), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, kSide, 4);
  put(22, kSide, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int at = 54; at < static_cast<int>(bmp.size()); at += 3) put(at, colour, 3);
  return bmp;
}

void SetModified(const char* path, const timespec& modified) {
  const timespec times[] = {modified, modified};
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

// One label showing "picture.bmp" from the test's folder, on a canvas of its size.
class PictureRewriteTest : public ::testing::Test {
 protected:
  static constexpr char kFile[] = "picture.bmp";
  void Write(std::uint32_t colour) { std::ofstream(kFile, std::ios::binary) << BmpOf(colour); }
  void Show() {
    m_layout = std::make_unique<Layout>(
        uR"(<Window size="20,20"><VerticalLayout>
        <Label name="picture" float="true" pos="0,0,20,20" bkimage="picture.bmp" />
      </VerticalLayout></Window>)");
  }
  void SetAgain() { m_layout->Find(u"picture")->SetBkImage(u"picture.bmp"); }
  // Drawn once decoded, or as the frame at hand draws it.
  std::uint32_t Drawn() {
    m_canvas.Paint(m_layout->Manager());
    return m_canvas.Pixel(10, 10);
  }
  std::uint32_t DrawnAtOnce() {
    m_canvas.PaintOnce(m_layout->Manager());
    return m_canvas.Pixel(10, 10);
  }
  const PictureCache::Stats& Stats() { return m_layout->Manager().GetPictures().GetStats(); }

  ScopedFolder m_folder;
  std::unique_ptr<Layout> m_layout;
  Canvas m_canvas{20, 20};
};

TEST_F(PictureRewriteTest, TwoPicturesOfOneSizeAndTimeUnderOneNameShowTheSecond) {
  struct Rewrite {
    const char* how;
    bool sameInode;
    void (*write)(const std::string& bytes);
  } rewrites[] = {
      {"rewritten in place by another program", true,
       [](const std::string& bytes) { std::ofstream(kFile, std::ios::binary) << bytes; }},
      {"put in place by the program", false,
       [](const std::string& bytes) { ASSERT_TRUE(ReplaceFileWhole(kFile, bytes)); }},
  };
  const std::string blue = BmpOf(kBlue);
  for (const Rewrite& rewrite : rewrites) {
    SCOPED_TRACE(rewrite.how);
    Write(kRed);
    Show();
    ASSERT_EQ(Drawn(), kRed);

    const struct stat before = StatOf(kFile);
    rewrite.write(blue);
    SetModified(kFile, before.st_mtim);
    const struct stat after = StatOf(kFile);
    ASSERT_EQ(after.st_size, before.st_size);
    if (rewrite.sameInode) {
      ASSERT_EQ(after.st_ino, before.st_ino);
    }
    SetAgain();
    EXPECT_EQ(Drawn(), kBlue);
  }
}

// The program's own write is known at once: no frame after the picture is set again draws the
// old one, while a rewrite behind its back shows once its bytes have been read again.
TEST_F(PictureRewriteTest, AFilePutInPlaceByTheProgramDrawsNoOldFrame) {
  Write(kRed);
  Show();
  ASSERT_EQ(Drawn(), kRed);
  ASSERT_TRUE(ReplaceFileWhole(kFile, BmpOf(kBlue)));
  SetAgain();
  EXPECT_NE(DrawnAtOnce(), kRed);
  EXPECT_EQ(Drawn(), kBlue);
}

// A decode on its way may have read the file before it was rewritten; setting the picture again
// asks for it anew.
TEST_F(PictureRewriteTest, APictureRewrittenWhileItsDecodeIsOnItsWayShowsItsNewContent) {
  Write(kRed);
  const struct stat before = StatOf(kFile);
  Show();
  DrawnAtOnce();
  Write(kBlue);
  SetModified(kFile, before.st_mtim);
  SetAgain();
  EXPECT_EQ(Drawn(), kBlue);
}

// Setting an unchanged picture again reads its file once more, off the UI thread, and decodes
// nothing.
TEST_F(PictureRewriteTest, AnUnchangedPictureSetAgainIsCheckedNotDecoded) {
  Write(kGreen);
  Show();
  ASSERT_EQ(Drawn(), kGreen);
  for (int i = 0; i < 3; ++i) {
    SetAgain();
    EXPECT_EQ(DrawnAtOnce(), kGreen) << "the picture stays while it is checked";
    EXPECT_EQ(Drawn(), kGreen);
  }
  EXPECT_EQ(Stats().decodes, 1u);
  EXPECT_EQ(Stats().checks, 3u);
}

}  // namespace
}  // namespace kit_test
