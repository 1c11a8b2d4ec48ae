#pragma once
// The price text of a goods: hundredths of a yuan as the yen sign and two decimals, in the
// thread's ANSI code page. The amount is read as signed, as the price was always shown.

#include <cstdint>
#include <string>

std::string FormatPrice(std::uint32_t amount);
