#pragma once
// A temporary folder that stands in for the executable's folder for one test: GetModuleFileName
// reports <folder>/TradeLark while it lives, and the folder goes with it.

#include <string>

class TempExeFolder {
 public:
  TempExeFolder();
  ~TempExeFolder();
  TempExeFolder(const TempExeFolder&) = delete;
  TempExeFolder& operator=(const TempExeFolder&) = delete;

  // The folder, ending with '/'.
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + name; }

  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string m_path;
};
