#pragma once
// The stand-in of the crash-upload server: a multipart POST of "filetype" "Tradelark" and the
// dump as part "file" is stored in the upload folder under its own file name (reduced to a
// plain name, so that no upload can write outside that folder; a taken name gets a suffix).

#include <httplib.h>

#include "StandInContext.h"

void AddCrashUploadRoutes(httplib::Server& server, StandInContext& context);
// The stored name of an uploaded file name; "" when nothing usable is left of it.
std::string SafeUploadName(const std::string& fileName);
