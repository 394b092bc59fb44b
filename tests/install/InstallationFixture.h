/*
 * Sets up a whole-installation test. SetUp writes each payload record from its text and makes the
 * second record a fresh SQLite system database. It packs them into dist/Setup.data, lets the fake
 * clock's ticks drive the pacing timer and starts that clock at 1000 ms. Install then runs one
 * sequence against the same window and pacing, so a second call sees what the first left.
 */
#pragma once
// A whole installation against a window without pixels and a clock that moves only while the
// sequence waits, from a payload the payload tool builds out of six small files in a scratch
// prefix.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "install/InstallPaths.h"
#include "install/InstallSequence.h"
#include "install/ProgressPacing.h"
#include "platform/core/CodePage.h"
#include "platform/files/PathMapping.h"
#include "platform/files/WinFiles.h"
#include "platform/registry/PrefixSkeleton.h"
#include "platform/shell/Com.h"
#include "tests/install/FakeInstallWindow.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TestFiles.h"
#include "tools/korvane-payload/Payload.h"

namespace testing_support {

// A clean system database as the payload's second record carries it.
inline void MakeSystemDatabase(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    // An ASSERT failure here ends only this helper, not the calling test.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE SYSPARAMS (CN TEXT, CA TEXT, PN TEXT, DP TEXT, "
                           "InsD TEXT, BkD TEXT, BkP TEXT, Other TEXT);"
                           "CREATE TABLE MMRecord (MEMID INTEGER, MDate TEXT, MTime TEXT, "
                           "BeiZhu TEXT, Uid TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

class Installation : public ::testing::Test {
public:
    void SetUp() override {
        win::CoInitialize(nullptr);
        registry::EnsurePrefix();
        dist = prefix.scratch() / "dist";
        const std::filesystem::path parts = prefix.scratch() / "parts";
        const char* contents[] = {"MZ program", nullptr,           "%PDF-1.4 manual",
                                  "read-me",    "runtime library", "demo database"};
        for (size_t i = 0; i < files.size(); ++i) {
            files[i] = parts / ("record" + std::to_string(i + 1));
            // The second record has no text; MakeSystemDatabase fills it next.
            if (contents[i]) test_files::Write(files[i], contents[i]);
        }
        MakeSystemDatabase(files[1]);
        std::filesystem::create_directories(dist);
        payload::Build(dist / "Setup.data", files);
        // Each fake tick runs the pacing timer, so the gauge climbs toward its target only while
        // the sequence waits.
        window.pump.onTick = [this] { pacing.Timer1Timer(); };
        // The tests subtract this 1000 from the clock to get time since the click.
        window.pump.now = 1000;
    }

    std::filesystem::path Installed(const std::string& suffix) const {
        return files::HostPath(window.folder + suffix);
    }

    void Install() {
        // A new sequence for each call; the window's events and gauge carry over between calls.
        InstallSequence sequence(window, pacing, files::WindowsPath(dist),
                                 win::GetSystemDirectoryA());
        sequence.PerformInstall();
    }

    testing_support::ScopedPrefix prefix;
    std::filesystem::path dist;
    payload::PayloadFiles files;
    FakeInstallWindow window;
    // Declared after window because members are built in declaration order and pacing is given the
    // window.
    ProgressPacing pacing{window};
};

}  // namespace testing_support
