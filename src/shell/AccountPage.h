#pragma once
// The account pages (auth.html), which open only after the online-status check says the
// session is still valid.

#include <string>

// Lottery history and phone-bill balance, or exchange history and prize exchange: the page's
// "type" 1 or 2.
enum class AccountPageType { History = 1, Exchange = 2 };

// A plain token goes out as it is; what would end or split the URL is escaped.
std::string AccountPageUrl(const std::string& apiBase, AccountPageType type,
                           const std::string& token);
