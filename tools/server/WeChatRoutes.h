#pragma once
// The stand-ins of WeChat's QR-code login: the login host serves the QR page of the
// application id and the QR picture of each login's uuid; the long-poll host answers the scan
// and confirm polls as the outcome script says.

#include <httplib.h>

#include "StandInContext.h"

void AddWxLoginRoutes(httplib::Server& server, StandInContext& context);
void AddWxPollRoutes(httplib::Server& server, StandInContext& context);
