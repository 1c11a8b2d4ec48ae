#pragma once
// Where a control of a layout lies in its window, read from the layout file itself, so that a
// click lands where the program draws the control. A control is named by a path of control
// names, each looked up below the one before as the program looks it up (the first match in
// layout order), since names repeat across panels: "prizelistUI/closebtn".

#include <optional>
#include <string>

struct LayoutRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int CenterX() const { return (left + right) / 2; }
  int CenterY() const { return (top + bottom) / 2; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The rectangle in window coordinates, or nullopt when the layout has no such control.
std::optional<LayoutRect> FindInLayout(const std::string& layoutFile, const std::string& path);
