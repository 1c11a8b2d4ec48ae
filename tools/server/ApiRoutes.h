#pragma once
// The stand-in of the maker's API server: the goods list and its reports, the token login and
// its code exchange, the session requests (online status, progress, draw), the lottery
// configuration, the usage report, the pictures the replies name, the web pages, the shop,
// and the /__control endpoint through which tests change the outcome script.

#include <httplib.h>

#include "StandInContext.h"

void AddApiRoutes(httplib::Server& server, StandInContext& context);
