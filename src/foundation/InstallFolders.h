#pragma once
// The program's folders, all derived from the executable's own path, never from the current
// directory. Every folder path ends with '/'. The picture folders are created when missing, on
// every call (a failed creation is not reported; the path is returned all the same).

#include <string>

std::u16string GetExeFolderW();
std::string GetExeFolderA();

// resource/lottery/: login QR code, head picture, prize pictures.
std::string GetLotteryFolder();
// resource/lottery/tradelark_small/: goods thumbnails.
std::string GetSmallImageFolder();
// resource/lottery/tradelark_big/: the detail view's QR picture.
std::string GetBigImageFolder();

// A download writes "<target>.<16 lower-case hex digits>.part" and renames it over the target
// once complete; a process killed meanwhile leaves it behind. Whether a file name is such a file.
bool IsPartialDownloadName(const std::string& name);
// Deletes such leftovers from the three picture folders. Creates no folder, and follows no link:
// a folder reached through one is left alone, and only plain files are deleted.
void RemovePartialDownloads();
