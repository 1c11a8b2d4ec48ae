#pragma once
// A download's file: the body goes to a file beside the target under a name of its own, which
// takes the target's place only once it holds every byte, so that a failed write never leaves a
// cut file in its place. Worker threads.

#include <optional>
#include <string>

// The partial file holding the whole body, or none (nothing left behind) when it could not be
// written whole.
std::optional<std::string> WritePartialFile(const std::string& target, const std::string& body);
// Puts the partial file in the target's place, replacing an existing file whole.
bool PutInPlace(const std::string& partial, const std::string& target);
void RemovePartialFile(const std::string& partial);
