/*
 * Builds the auth.html address from the API base, the type as 1 or 2, and the escaped token.
 */
#include "AccountPage.h"

#include "foundation/UrlText.h"

std::string AccountPageUrl(const std::string& apiBase, AccountPageType type,
                           const std::string& token) {
  return apiBase + "/auth.html?type=" + std::to_string(static_cast<int>(type)) +
         "&token=" + EscapeUrlBreakers(token, "&");
}
