#pragma once
// The ground colours of the stand-in's pictures, one per goods, prize and the head picture, so
// that the end-to-end tests can tell on the screen which picture the program shows.

#include <cstdint>

struct PictureColour {
  std::uint8_t r, g, b;
};

inline constexpr PictureColour kPictureHues[] = {{231, 76, 60},  {230, 126, 34}, {241, 196, 15},
                                                 {46, 204, 113}, {26, 188, 156}, {52, 152, 219},
                                                 {155, 89, 182}, {236, 112, 160}};
inline constexpr PictureColour kHeadGround = {120, 200, 120};

// Goods thumbnails by their index in the catalogue; prize pictures and icons by prize id.
inline PictureColour GoodsGround(int index) { return kPictureHues[index % 8]; }
inline PictureColour PrizeGround(int id) { return kPictureHues[(id + 3) % 8]; }
