/*
 * Runs in a fresh process, since a missing key is logged only once per process. It checks that
 * Settings reads settings.ini beside the executable, matches key names in any case, and treats an
 * empty value like an absent key.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "foundation/Settings.h"
#include "support/FreshProcess.h"
#include "support/TempExeFolder.h"

// A missing key is logged once for the process.
TEST(SettingsTest, ReadsBesideTheExecutableAndLogsAMissingKeyOnce) {
  InAFreshProcess([] {
    TempExeFolder exe;
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(exe.path().c_str()), 0);
    exe.Write("settings.ini",
              "[Settings]\n"
              "ApiBase = http://127.0.0.1:8080/linkHarbor\n"
              "WxAppId =\n");
    EXPECT_EQ(Settings::FilePath(), exe.File("settings.ini"));
    EXPECT_EQ(Settings::Get("apibase"), "http://127.0.0.1:8080/linkHarbor");

    testing::internal::CaptureStderr();
    EXPECT_EQ(Settings::Get("WxAppId"), "");
    EXPECT_EQ(Settings::Get("WxAppId"), "");
    EXPECT_EQ(Settings::Get("CrashUploadUrl"), "");
    const std::string debug = testing::internal::GetCapturedStderr();
    const std::string log = exe.Read("kiki.log");
    // What goes to stderr is exactly what kiki.log holds.
    EXPECT_EQ(debug, log);
    EXPECT_NE(log.find("setting WxAppId is missing in " + exe.File("settings.ini")),
              std::string::npos);
    // The first and last matches coincide, so WxAppId is logged once although it is read twice.
    EXPECT_EQ(log.find("WxAppId"), log.rfind("WxAppId"));
    EXPECT_NE(log.find("setting CrashUploadUrl is missing"), std::string::npos);
    ASSERT_EQ(chdir(previous), 0);
  });
}
