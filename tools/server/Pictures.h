#pragma once
// Pictures drawn at run time as PNG: goods thumbnails, prize pictures and icons, the head
// picture, and the QR picture of a login. Each is made once and then served from memory.

#include <map>
#include <mutex>
#include <optional>
#include <string>

class Pictures {
 public:
  // kind "goods" (index), "prize" and "icon" (0..999), "head" (0); nullopt for anything else.
  // blankSize > 0 makes goods thumbnails blank pictures of that many pixels a side.
  std::optional<std::string> Get(const std::string& kind, int number, int blankSize = 0);
  // A real QR code of the text, 6 pixels a module with a quiet zone of 4 modules.
  static std::string QrCode(const std::string& text);

 private:
  std::mutex m_mutex;
  std::map<std::string, std::string> m_cache;
};
