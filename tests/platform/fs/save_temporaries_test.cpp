/*
 * Checks how temporaries left by interrupted saves are recognised and removed. A file goes only if
 * its name has the right form, it is a regular file and no one holds it. replaceFile does this
 * sweep in the target's folder as part of a save, and removeAbandonedSaveTemporaries does it alone
 * and returns how many it removed.
 */
#include "platform/fs/save_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs/atomic_file.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;

TEST(SaveTemporariesTest, OnlyOurOwnNamesAreKnownForOurs) {
    struct Case {
        const char* name;
        bool ours;
    };
    // The name must have something before the marker and exactly six letters or digits after it.
    const Case cases[] = {
        {"SAVE.DAT.zap-partial-4WWuTH", true},
        {"caf\xc3\xa9.zap.zap-partial-000000", true},
        {".zap-partial-abcdef", false},  // a name of nothing
        {"SAVE.DAT.4WWuTH", false},      // mkstemp's own form: anybody's
        {"SAVE.DAT.zap-partial-4WWuT", false},
        {"SAVE.DAT.zap-partial-4WWuTHx", false},
        {"SAVE.DAT.zap-partial-4WW.TH", false},
        {"SAVE.DAT.zap-partial", false},
        {"SAVE.DAT", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSaveTemporaryName(c.name), c.ours) << c.name;
    EXPECT_TRUE(isSaveTemporaryName(fs::path(saveTemporaryName("dir/SAVE.DAT", "Ab12Cd")).filename().string()));
    EXPECT_EQ(saveTemporaryPattern("SAVE.DAT"), "SAVE.DAT.zap-partial-XXXXXX");
}

TEST(SaveTemporariesTest, ASaveRemovesOnlyWhatDeadSavesLeft) {
    testing::TempDir dir;
    dir.write("A.DAT.zap-partial-dead01", "left by a killed save");
    dir.write("B.DAT.zap-partial-dead02", "");
    dir.write("A.DAT.4WWuTH", "someone's file");
    dir.write("notes.zap-partial-", "someone's file");
    fs::create_directory(dir.path() / "D.zap-partial-folder");
    fs::create_symlink("A.DAT.4WWuTH", dir.path() / "L.zap-partial-link00");
    // Folder, link and FIFO all have matching names, so only their kind keeps them. Opening a FIFO
    // for reading normally waits for a writer, so a careless sweep would hang here.
    ASSERT_EQ(mkfifo((dir.path() / "F.zap-partial-fifo00").c_str(), 0600), 0);
    // One a living save holds.
    dir.write("C.DAT.zap-partial-alive0", "being written");
    const int held = open((dir.path() / "C.DAT.zap-partial-alive0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The hold lasts as long as this descriptor is open, so it must not be closed before the save
    // below.
    ASSERT_TRUE(holdSaveTemporary(held));

    ASSERT_EQ(replaceFile((dir.path() / "NEW.DAT").string(), "saved"), ReplaceResult::Replaced);
    EXPECT_FALSE(dir.exists("A.DAT.zap-partial-dead01"));
    EXPECT_FALSE(dir.exists("B.DAT.zap-partial-dead02"));
    for (const char* kept : {"A.DAT.4WWuTH", "notes.zap-partial-", "D.zap-partial-folder", "L.zap-partial-link00",
                             "F.zap-partial-fifo00", "C.DAT.zap-partial-alive0", "NEW.DAT"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / kept))) << kept;
    close(held);
    EXPECT_EQ(removeAbandonedSaveTemporaries(dir.path().string()), 1) << "once nobody holds it, it is a dead save's";
    EXPECT_FALSE(dir.exists("C.DAT.zap-partial-alive0"));
}

}  // namespace
}  // namespace zap
