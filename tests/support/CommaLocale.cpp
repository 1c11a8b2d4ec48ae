/*
 * Sets LC_NUMERIC to a locale whose decimal point is a comma. Installed locales are tried first,
 * then a de_DE.UTF-8 that localedef compiles into a temporary folder. The destructor restores the
 * locale name saved by the constructor.
 */
#include "CommaLocale.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

constexpr const char* kSystemLocales[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8",
                                          "nl_NL.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8"};
constexpr char kCompiled[] = "de_DE.UTF-8";

// A locale counts only if it loads and its decimal point really is a comma.
bool SetCommaLocale(const char* name) {
  return std::setlocale(LC_NUMERIC, name) &&
         std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

// The folder that holds the compiled locale, removed when the process ends; "" when localedef
// is missing or fails.
class CompiledLocale {
 public:
  CompiledLocale() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tradelark-locale-XXXXXX");
    // On failure m_folder stays empty, so Folder returns "" and the destructor removes nothing.
    if (!mkdtemp(pattern.data())) return;
    const std::string target = pattern + "/" + kCompiled;
    char* argv[] = {const_cast<char*>("localedef"),
                    const_cast<char*>("-i"),
                    const_cast<char*>("de_DE"),
                    const_cast<char*>("-f"),
                    const_cast<char*>("UTF-8"),
                    const_cast<char*>(target.c_str()),
                    nullptr};
    pid_t pid = 0;
    int status = 0;
    // Stored before localedef runs, so the folder is removed even when the compile fails.
    m_folder = pattern;
    // A failed spawn, a wait that misses the child, a death by signal or a nonzero exit each mark
    // the compile as failed.
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      m_ok = false;
  }
  ~CompiledLocale() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Folder() const {
    static const std::string none;
    return m_ok ? m_folder : none;
  }

 private:
  std::string m_folder;
  bool m_ok = true;
};

}  // namespace

// Copied into a string because the text setlocale returns may be overwritten by the next call.
ScopedCommaLocale::ScopedCommaLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr)) {
  for (const char* name : kSystemLocales)
    if (SetCommaLocale(name)) {
      m_name = name;
      return;
    }
  // Static, so localedef runs at most once a process, and only after every installed locale
  // failed.
  static const CompiledLocale compiled;
  if (compiled.Folder().empty()) return;
  // Only while the locale loads: LOCPATH hides the system's own locales.
  setenv("LOCPATH", compiled.Folder().c_str(), 1);
  if (SetCommaLocale(kCompiled)) m_name = kCompiled;
  unsetenv("LOCPATH");
}

ScopedCommaLocale::~ScopedCommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
