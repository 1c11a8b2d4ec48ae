#pragma once
// The file names of the two executables (no extension on this platform). Every place that names
// one of them takes it from here.

inline constexpr const char* kTradeLarkExecutable = "TradeLark";
inline constexpr const char* kLinkHarborExecutable = "LinkHarbor";
