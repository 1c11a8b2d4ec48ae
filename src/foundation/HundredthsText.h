#pragma once
// Money as the program shows it: whole hundredths with two decimals after a point. The digits
// are made from the integer, so that the text is the same in every locale: printf's "%.2f"
// takes the decimal mark of the process locale, which GTK sets from the environment at start.

#include <cstdint>
#include <string>

// 1234 as "12.34", -5 as "-0.05", 0 as "0.00".
std::string HundredthsText(std::int64_t hundredths);
