/*
 * Provides the Win32 conversions MultiByteToWideChar and WideCharToMultiByte. A code page is first
 * resolved, with CP_ACP and CP_THREAD_ACP mapping to stored pages that start as UTF-8. UTF-8 is
 * converted by hand, and any other page goes through iconv with UTF-16LE on the other side. Both
 * calls follow the Win32 two-call pattern: a null or zero-length destination returns the length
 * needed, and a second call fills it. Bad arguments set the last error and return zero.
 */
#include "CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "LastError.h"

namespace {

// Each is a single value changed only by its setter below.
std::atomic<UINT> g_processPage{CP_UTF8};
std::atomic<UINT> g_threadPage{CP_UTF8};

constexpr char16_t kReplacement = 0xFFFD;

// Other pages pass through unchanged, so 936 stays 936.
UINT ResolvePage(UINT codePage) {
  if (codePage == CP_ACP) return g_processPage.load();
  if (codePage == CP_THREAD_ACP) return g_threadPage.load();
  return codePage;
}

// Maps Windows page numbers to iconv names; unlisted pages become "CP" plus the number, so 1252
// gives "CP1252". A name iconv does not know makes iconv_open fail, and the caller then reports an
// invalid parameter.
std::string IconvName(UINT page) {
  switch (page) {
    case 936:
      return "GBK";
    case 950:
      return "BIG5";
    case 54936:
      return "GB18030";
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    default:
      return "CP" + std::to_string(page);
  }
}

// Appends one code point as UTF-16 (a surrogate pair above U+FFFF).
void AppendUtf16(std::u16string& out, char32_t cp) {
  // For U+1F600, cp - 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
  // 0xDE00.
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Strict UTF-8 decoding; each maximal invalid subsequence becomes one U+FFFD.
std::u16string DecodeUtf8(const unsigned char* s, size_t n) {
  std::u16string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // Narrows the first continuation byte's range: after E0 it must be A0 or above and after F0 it
    // must be 90 or above, which rejects overlong forms. After ED it must be at most 9F, which
    // excludes surrogates, and after F4 at most 8F, which caps the code point at U+10FFFF. Later
    // bytes go back to 80..BF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // C0, C1, F5 to FF and stray continuation bytes each become one replacement.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n || s[j] < lo || s[j] > hi) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    if (ok) {
      AppendUtf16(out, cp);
    } else {
      out.push_back(kReplacement);
    }
    // On failure j still points at the offending byte, so that byte is examined again as a new
    // lead. E2 41 therefore gives U+FFFD followed by 'A'.
    i = j;
  }
  return out;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(const char16_t* s, size_t n) {
  std::string out;
  // One unit gives at most three bytes; a surrogate pair gives four bytes for two units.
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as four
    // bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : m_cd(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open signals failure with (iconv_t)-1, which the destructor must not close.
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of [in, in+n); on a sequence that cannot be converted, `onBad` appends its
  // substitute to the output and returns how many input bytes to skip.
  template <typename OnBad>
  std::string Run(const char* in, size_t n, OnBad onBad) {
    std::string out;
    char buf[512];
    char* src = const_cast<char*>(in);
    size_t left = n;
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      // E2BIG only means the 512-byte buffer filled; its bytes are appended and the loop goes on.
      // Any other error hands the remaining count to onBad, then resets the conversion state.
      size_t r = iconv(m_cd, &src, &left, &dst, &room);
      out.append(buf, dst - buf);
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        size_t skip = onBad(out, left);
        skip = skip > left ? left : skip;
        src += skip;
        left -= skip;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
      }
    }
    // A final flush writes any sequence a stateful encoding needs to return to its initial state.
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(m_cd, nullptr, nullptr, &dst, &room);
    out.append(buf, dst - buf);
    return out;
  }

 private:
  iconv_t m_cd;
};

bool DecodePage(UINT page, const char* src, size_t n, std::u16string& out) {
  if (page == CP_UTF8) {
    out = DecodeUtf8(reinterpret_cast<const unsigned char*>(src), n);
    return true;
  }
  Iconv cd("UTF-16LE", IconvName(page));
  if (!cd.ok()) return false;
  // Each unconvertible byte becomes U+FFFD, appended as little-endian bytes FD FF, and one byte is
  // skipped so iconv can pick up again at the next byte.
  std::string bytes = cd.Run(src, n, [](std::string& o, size_t) {
    o.append("\xFD\xFF", 2);
    return size_t{1};
  });
  // Pairs of output bytes are joined low byte first into UTF-16 units.
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return true;
}

bool EncodePage(UINT page, const char16_t* src, size_t n, LPCSTR defaultChar, BOOL* usedDefault,
                std::string& out) {
  if (page == CP_UTF8) {
    out = EncodeUtf8(src, n);
    return true;
  }
  Iconv cd(IconvName(page), "UTF-16LE");
  if (!cd.ok()) return false;
  // Spells the input as UTF-16LE bytes for iconv.
  std::string units(n * 2, '\0');
  for (size_t i = 0; i < n; ++i) {
    units[2 * i] = static_cast<char>(src[i] & 0xFF);
    units[2 * i + 1] = static_cast<char>(src[i] >> 8);
  }
  const char substitute = defaultChar ? defaultChar[0] : '?';
  bool used = false;
  out = cd.Run(units.data(), units.size(), [&](std::string& o, size_t left) {
    used = true;
    o.push_back(substitute);
    // A surrogate pair the page lacks is one character: skip both units.
    const char16_t unit = src[n - left / 2];
    return (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) ? size_t{4} : size_t{2};
  });
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  return true;
}

template <typename Out>
int CopyOut(const Out& result, typename Out::value_type* dst, int dstLen) {
  if (result.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const int needed = static_cast<int>(result.size());
  // A count query: converting "héllo" to UTF-8 returns 6 without writing anything.
  if (dst == nullptr || dstLen == 0) return needed;
  if (dstLen < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, result.data(), result.size() * sizeof(typename Out::value_type));
  return needed;
}

int InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  // A length of -1 means a null-terminated input; the terminator is counted, so the output carries
  // one too.
  if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0) return InvalidParameter();
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  std::u16string result;
  if (!DecodePage(ResolvePage(codePage), src, n, result)) return InvalidParameter();
  return CopyOut(result, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0) return InvalidParameter();
  const UINT page = ResolvePage(codePage);
  // UTF-8 has no default character; asking for one is a caller error.
  if (page == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))
    return InvalidParameter();
  size_t n = 0;
  // Counts units up to the terminator by hand and then adds one so the terminator is converted
  // too.
  if (srcLen == -1) {
    while (src[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(srcLen);
  }
  std::string result;
  if (!EncodePage(page, src, n, defaultChar, usedDefaultChar, result)) return InvalidParameter();
  return CopyOut(result, dst, dstLen);
}

UINT GetACP() { return g_processPage.load(); }
void SetProcessAnsiCodePage(UINT codePage) { g_processPage.store(codePage); }
UINT GetThreadAnsiCodePage() { return g_threadPage.load(); }
void SetThreadAnsiCodePage(UINT codePage) { g_threadPage.store(codePage); }

// Counts first and then converts into a string of exactly that length.
std::u16string WidenText(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(n, u'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string NarrowText(UINT codePage, std::u16string_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}
