/*
 * Finds where a control of a layout file lies in its window by reading the file with pugixml. Each
 * file's document is parsed once and kept for the whole process. The path's names are looked up
 * one at a time, each by a depth-first search below the previous match. PlaceOf then walks from
 * the found node up its parents to the Window root, adding floating positions or subtracting
 * insets. The window's size attribute gives the root rectangle.
 */
#include "LayoutPoints.h"

#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

namespace {

// Fields the text lacks stay 0, because sscanf stops at the first mismatch: "10,20" gives left 10,
// top 20, right 0, bottom 0.
LayoutRect ReadRect(const char* text) {
  LayoutRect rect;
  std::sscanf(text, "%d,%d,%d,%d", &rect.left, &rect.top, &rect.right, &rect.bottom);
  return rect;
}

// A control's rectangle: a floating one lies at its pos relative to its parent's top-left; one
// that flows fills its parent less the parent's inset (every control below the root floats).
LayoutRect PlaceOf(const pugi::xml_node& control, const LayoutRect& window) {
  const pugi::xml_node parent = control.parent();
  // The recursion ends at the Window element, so a control directly below it takes the whole
  // window.
  if (std::string(parent.name()) == "Window") return window;
  const LayoutRect outer = PlaceOf(parent, window);
  if (control.attribute("float").as_bool()) {
    // Example: a parent at 100,50 with pos "10,5,40,25" gives 110,55,140,75.
    const LayoutRect pos = ReadRect(control.attribute("pos").as_string("0,0,0,0"));
    return {outer.left + pos.left, outer.top + pos.top, outer.left + pos.right,
            outer.top + pos.bottom};
  }
  // Example: a parent at 0,0,300,200 with inset "2,3,4,5" gives 2,3,296,195.
  const LayoutRect inset = ReadRect(parent.attribute("inset").as_string("0,0,0,0"));
  return {outer.left + inset.left, outer.top + inset.top, outer.right - inset.right,
          outer.bottom - inset.bottom};
}

// Searches in pre-order, so a node is tested before its children and earlier siblings win. Returns
// a null node when nothing matches.
pugi::xml_node FirstNamedBelow(const pugi::xml_node& node, const std::string& name) {
  for (pugi::xml_node child : node.children()) {
    if (child.attribute("name").as_string() == name) return child;
    if (pugi::xml_node found = FirstNamedBelow(child, name)) return found;
  }
  return {};
}

}  // namespace

std::optional<LayoutRect> FindInLayout(const std::string& layoutFile, const std::string& path) {
  // A file that failed to load leaves an empty document with no first child, so the next call
  // tries to load it again.
  static std::map<std::string, pugi::xml_document> documents;
  pugi::xml_document& document = documents[layoutFile];
  if (!document.first_child() && !document.load_file(layoutFile.c_str())) return std::nullopt;
  const pugi::xml_node window = document.child("Window");
  pugi::xml_node node = window;
  std::stringstream names(path);
  for (std::string name; std::getline(names, name, '/');)
    if (!(node = FirstNamedBelow(node, name))) return std::nullopt;
  // An empty path leaves the node at the root, and the window itself is not a control.
  if (node == window) return std::nullopt;
  const LayoutRect size =
      ReadRect((window.attribute("size").as_string("0,0") + std::string(",0,0")).c_str());
  return PlaceOf(node, {0, 0, size.left, size.top});
}
