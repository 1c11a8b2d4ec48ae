// The layout builder on arbitrary XML: building never faults, however deep, large or odd the
// layout, its attribute values and its fonts. The tree is built without being attached to a
// window, so no browser control is started.
#include <cstdint>
#include <memory>
#include <string>

#include "duilib/UIText.h"
#include "duilib/UIlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The builder takes text that begins with '<' as the layout itself, anything else as a name.
  std::u16string xml = DuiLib::FromUtf8(text);
  if (xml.empty() || xml.front() != u'<') xml.insert(0, u"<");
  DuiLib::CPaintManagerUI manager;
  DuiLib::CDialogBuilder builder;
  std::unique_ptr<DuiLib::CControlUI> root(builder.Create(xml.c_str(), nullptr, nullptr, &manager));
  if (root) root->SetPos({0, 0, 384, 480});
  return 0;
}
