// Loaded into the program ahead of everything else (LD_PRELOAD), it runs in place of the
// program's main: it finds the exported Base64 functions by name in the program's dynamic symbol
// table, as another program that loads them would, calls each once and prints one line a call:
//   probe <name> <result> <the output's units in hex> <file the function lives in>
// A name that is not found prints "probe <name> missing".

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

using WideFn = int (*)(const char16_t*, int, char16_t**, int);
using NarrowFn = int (*)(const char*, int, char**);

// ELF reads "name@version": a decorated name is looked up as that symbol of that version.
void* Find(const std::string& name) {
  const auto at = name.find('@');
  if (at == std::string::npos) return dlsym(RTLD_DEFAULT, name.c_str());
  return dlvsym(RTLD_DEFAULT, name.substr(0, at).c_str(), name.substr(at + 1).c_str());
}

std::string Where(void* fn) {
  Dl_info info{};
  return dladdr(fn, &info) && info.dli_fname ? info.dli_fname : "?";
}

void Report(const char* name, int result, const std::string& units, void* fn) {
  std::printf("probe %s %d %s %s\n", name, result, units.empty() ? "-" : units.c_str(),
              Where(fn).c_str());
}

template <typename Unit>
std::string Hex(const Unit* text, int result) {
  std::string units;
  for (int i = 0; text && i < result; ++i) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%s%x", i ? "," : "", static_cast<unsigned>(text[i]));
    units += unit;
  }
  return units;
}

void CallWide(const char* name, const char16_t* in, int utf8) {
  const auto fn = reinterpret_cast<WideFn>(Find(name));
  if (!fn) return (void)std::printf("probe %s missing\n", name);
  char16_t* out = nullptr;
  const int result = fn(in, static_cast<int>(std::char_traits<char16_t>::length(in)), &out, utf8);
  Report(name, result, Hex(out, result), reinterpret_cast<void*>(fn));
}

void CallNarrow(const char* name, const char* in) {
  const auto fn = reinterpret_cast<NarrowFn>(Find(name));
  if (!fn) return (void)std::printf("probe %s missing\n", name);
  char* out = nullptr;
  const int result = fn(in, static_cast<int>(std::char_traits<char>::length(in)), &out);
  Report(name, result, Hex(reinterpret_cast<unsigned char*>(out), result),
         reinterpret_cast<void*>(fn));
}

int ProbeMain(int, char**, char**) {
  CallWide("b64_EncryptW", u"\u00e9", 1);
  CallWide("_b64EncryptW@16", u"\u00e9", 0);
  CallWide("b64_DecryptW", u"w6k=", 1);
  CallWide("_b64DecryptW@16", u"w6k=", 0);
  CallNarrow("b64_EncryptA", "abc");
  CallNarrow("_b64EncryptA@12", "ab");
  CallNarrow("b64_DecryptA", "YWJj");
  CallNarrow("_b64DecryptA@12", "YWI=");
  std::fflush(stdout);
  return 0;
}

}  // namespace

extern "C" int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv,
                                 void (*init)(), void (*fini)(), void (*rtldFini)(),
                                 void* stackEnd) {
  (void)main;
  using Start =
      int (*)(int (*)(int, char**, char**), int, char**, void (*)(), void (*)(), void (*)(), void*);
  const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(ProbeMain, argc, argv, init, fini, rtldFini, stackEnd);
}
