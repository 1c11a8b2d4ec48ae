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

// Deletes what writes killed between their write and their rename left behind: the files beside
// the picture folders' downloads, beside tongji.ini (FileRewrite.h) and beside the crash dumps in
// the executable's folder, all of the one naming of FileReplace.h. Only plain files of that
// naming beside those targets go (a user's tongji.ini.bak stays); no folder is made or entered
// through a link.
void RemoveLeftBesideFiles();
