/*
 * Turns layout XML into a control tree. Create gets the text, either inline or from the skin
 * archive, parses it with pugixml and hands the first element that builds to BuildControl.
 * BuildControl recurses through MakeControl to create each control, apply its attributes and add
 * its children. Only once a root exists does ApplyWindow copy the Window element's settings and
 * fonts into the manager; the root then goes to the caller or into the parent container.
 */
#include "CDialogBuilder.h"

#include <memory>
#include <pugixml.hpp>
#include <string_view>

#include "CActiveXUI.h"
#include "CButtonUI.h"
#include "CHorizontalLayoutUI.h"
#include "CLabelUI.h"
#include "CPaintManagerUI.h"
#include "CVerticalLayoutUI.h"
#include "UIText.h"

namespace DuiLib {

namespace {

// Built-in kinds are matched first, so the callback is asked only for other names, and "Label" and
// "Text" both give a label. What the callback returns is owned here from then on; a null from it
// means the element is skipped.
std::unique_ptr<CControlUI> MakeControl(std::string_view kind, IDialogBuilderCallback* callback) {
  if (kind == "Control") return std::make_unique<CControlUI>();
  if (kind == "Container") return std::make_unique<CContainerUI>();
  if (kind == "VerticalLayout") return std::make_unique<CVerticalLayoutUI>();
  if (kind == "HorizontalLayout") return std::make_unique<CHorizontalLayoutUI>();
  if (kind == "Label" || kind == "Text") return std::make_unique<CLabelUI>();
  if (kind == "Button") return std::make_unique<CButtonUI>();
  if (kind == "ActiveX") return std::make_unique<CActiveXUI>();
  if (callback) return std::unique_ptr<CControlUI>(callback->CreateControl(FromUtf8(kind).c_str()));
  return nullptr;
}

// Building, laying out, painting and destroying a tree each recurse once a level. The program's
// layouts nest a handful of levels; a layout nested thousands deep would overflow the stack, so
// elements below this depth are skipped with their children.
constexpr int kMaxDepth = 64;

std::unique_ptr<CControlUI> BuildControl(const pugi::xml_node& node,
                                         IDialogBuilderCallback* callback, int depth = 1) {
  // The root is built at depth 1, so the 64th nested level is still built and the 65th returns
  // null along with its whole subtree.
  if (depth > kMaxDepth) return nullptr;
  std::unique_ptr<CControlUI> control = MakeControl(node.name(), callback);
  if (!control) return nullptr;
  // Attributes are applied in document order, before any child is added.
  for (const pugi::xml_attribute& attribute : node.attributes())
    control->SetAttribute(FromUtf8(attribute.name()).c_str(), FromUtf8(attribute.value()).c_str());
  auto* container = static_cast<CContainerUI*>(control->GetInterface(u"Container"));
  // Text, comment and other non-element nodes are passed over. Children of a control that is not a
  // container are still built, then destroyed when item leaves scope.
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::unique_ptr<CControlUI> item = BuildControl(child, callback, depth + 1);
    if (item && container) container->Add(item.release());
  }
  return control;
}

void ApplyWindow(const pugi::xml_node& window, CPaintManagerUI& manager) {
  for (const pugi::xml_attribute& attribute : window.attributes()) {
    std::string_view name = attribute.name();
    std::u16string value = FromUtf8(attribute.value());
    if (name == "size") {
      SIZE size = ParseSize(value);
      manager.SetInitSize(size.cx, size.cy);
    } else if (name == "mininfo") {
      SIZE size = ParseSize(value);
      manager.SetMinInfo(size.cx, size.cy);
    } else if (name == "maxinfo") {
      SIZE size = ParseSize(value);
      manager.SetMaxInfo(size.cx, size.cy);
    } else if (name == "caption") {
      manager.SetCaptionRect(ParseRect(value));
    } else if (name == "bktrans") {
      manager.SetBackgroundTransparent(ParseBool(value));
    }
  }
  for (const pugi::xml_node& font : window.children("Font")) {
    FontSpec spec;
    const char* face = font.attribute("face").value();
    // An empty face falls back to the name attribute, and a missing size gives 12.
    spec.face = *face ? face : font.attribute("name").value();
    spec.size = font.attribute("size").as_int(12);
    spec.bold = font.attribute("bold").as_bool();
    spec.underline = font.attribute("underline").as_bool();
    spec.italic = font.attribute("italic").as_bool();
    manager.GetFonts().Add(spec, font.attribute("default").as_bool());
  }
}

}  // namespace

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
  std::string text;
  // A string that starts with '<' is the layout itself; anything else is a file name.
  if (!xml.m_lpstr.empty() && xml.m_lpstr.front() == u'<') {
    text = ToUtf8(xml.m_lpstr);
  } else {
    auto bytes = LoadSkinFile(CPaintManagerUI::GetResourceArchive(), ToUtf8(xml.m_lpstr));
    if (!bytes) return nullptr;
    text = std::move(*bytes);
  }
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return nullptr;
  pugi::xml_node window = document.child("Window");
  pugi::xml_node top = window ? window : document;
  std::unique_ptr<CControlUI> root;
  // Font elements and elements that build nothing are skipped. The first element that builds
  // becomes the root and later siblings are ignored; without a Window element the document's own
  // top element is tried.
  for (const pugi::xml_node& child : top.children()) {
    if (child.type() != pugi::node_element || std::string_view(child.name()) == "Font") continue;
    if ((root = BuildControl(child, callback))) break;
  }
  if (!root) return nullptr;
  // The manager is left untouched when no root could be built.
  if (manager && window) ApplyWindow(window, *manager);
  if (parent) {
    auto* container = static_cast<CContainerUI*>(parent->GetInterface(u"Container"));
    // With a parent that is not a container, the built root is destroyed here and null is
    // returned, though the Window settings have already gone to the manager.
    if (!container) return nullptr;
    CControlUI* added = root.release();
    container->Add(added);
    return added;
  }
  return root.release();
}

}  // namespace DuiLib
