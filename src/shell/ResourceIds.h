#pragma once
// The ids of the program's own resources: the skin archive (type "SKIN") and the window icon. The
// build embeds them under these numbers and defines them (cmake/Resources.cmake), so that the
// code and the embedding cannot drift apart.

constexpr int kSkinResourceId = TRADELARK_SKIN_RESOURCE_ID;
constexpr int kIconResourceId = TRADELARK_ICON_RESOURCE_ID;
