// The operating-system layer: file status and directory reading over a temporary directory.
#include "os/KortOS.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"

namespace {

using ::testing::UnorderedElementsAre;

// Checks the KORT_OS calls for file status and directory reading against a temporary directory
// that is new for each test. Calls that take a path or yield a name also take the name of a text
// encoding, and kUtf8 is passed wherever the encoding is not itself under test. A directory is
// read by opendir, then readdir_r until it returns 0 with a null result, then closedir.
const char* const kUtf8 = "UTF-8";

class KortOSTest : public ::testing::Test {
  protected:
    std::string pathOf(const std::string& name) const {
        return m_dir.path() + KORT_OS::PATH_SEPARATOR_STR + name;
    }

    // Every name the directory yields, through readdir_r to the end.
    std::vector<std::string> list(const std::string& path) {
        std::vector<std::string> names;
        KORT_OS::DIR_t* dir = KORT_OS::opendir(path.c_str(), kUtf8);
        EXPECT_NE(nullptr, dir);
        // EXPECT_NE does not end the function, so a null handle has to be turned away here.
        if (dir == nullptr) return names;
        KORT_OS::dirent_t entry;
        KORT_OS::dirent_t* result = nullptr;
        int rc = 0;
        // Two things end the loop: a non-zero return is an error, while 0 with a null result is
        // the end of the directory. The check of rc below tells them apart.
        while ((rc = KORT_OS::readdir_r(dir, &entry, &result, kUtf8)) == 0 && result != nullptr) {
            // The result points at the caller's own entry, which the next call fills again, so
            // each name is copied into a string.
            EXPECT_EQ(&entry, result);
            names.push_back(result->d_name);
        }
        EXPECT_EQ(0, rc);
        // Past the end it stays at the end.
        EXPECT_EQ(0, KORT_OS::readdir_r(dir, &entry, &result, kUtf8));
        EXPECT_EQ(nullptr, result);
        EXPECT_EQ(0, KORT_OS::closedir(dir));
        return names;
    }

    alarmdef_test::TempDir m_dir;
};

TEST_F(KortOSTest, PathSeparatorIsTheSystemOne) {
    EXPECT_EQ('/', KORT_OS::PATH_SEPARATOR);
    EXPECT_STREQ("/", KORT_OS::PATH_SEPARATOR_STR);
}

TEST_F(KortOSTest, StatTellsFilesFromDirectories) {
    alarmdef_test::writeFile(pathOf("a.xml"), "12345");
    ASSERT_EQ(0, ::mkdir(pathOf("sub").c_str(), 0700));

    KORT_OS::stat_t st;
    ASSERT_EQ(0, KORT_OS::stat(pathOf("a.xml").c_str(), &st, kUtf8));
    // The mask 0xF000 keeps the file-type bits of the mode, and 0x4000 among them means a
    // directory.
    EXPECT_NE(0x4000u, st.st_mode & 0xF000u);
    EXPECT_EQ(5, st.st_size);
    ASSERT_EQ(0, KORT_OS::stat(pathOf("sub").c_str(), &st, kUtf8));
    EXPECT_EQ(0x4000u, st.st_mode & 0xF000u);  // the file-type bits callers test
    EXPECT_LT(KORT_OS::stat(pathOf("missing").c_str(), &st, kUtf8), 0);
}

TEST_F(KortOSTest, ReaddirYieldsEveryEntryThenTheEnd) {
    // With its closing zero this name needs 256 bytes in d_name, so a smaller buffer would cut it
    // short.
    const std::string longName(255, 'n');  // the longest name a Linux file system allows
    alarmdef_test::writeFile(pathOf("x_alarm_define_ext.xml"), "");
    alarmdef_test::writeFile(pathOf(longName), "");
    alarmdef_test::writeFile(pathOf("\xE5\x91\x8A\xE8\xAD\xA6.xml"), "");  // UTF-8 name
    ASSERT_EQ(0, ::mkdir(pathOf("sub").c_str(), 0700));

    // Directory order is not defined, hence the unordered match. "." and ".." are yielded as well,
    // so callers must skip them themselves.
    EXPECT_THAT(list(m_dir.path()),
                UnorderedElementsAre(".", "..", "x_alarm_define_ext.xml", longName,
                                     "\xE5\x91\x8A\xE8\xAD\xA6.xml", "sub"));
    EXPECT_THAT(list(pathOf("sub")), UnorderedElementsAre(".", ".."));
}

TEST_F(KortOSTest, FailuresAreReported) {
    EXPECT_EQ(nullptr, KORT_OS::opendir(pathOf("missing").c_str(), kUtf8));
    alarmdef_test::writeFile(pathOf("file"), "");
    // The path exists but is not a directory, which must fail just as a missing path does.
    EXPECT_EQ(nullptr, KORT_OS::opendir(pathOf("file").c_str(), kUtf8));
    EXPECT_EQ(-1, KORT_OS::closedir(nullptr));

    KORT_OS::dirent_t entry;
    // Starts out non-null, so that the null found afterwards must have been set by the failing
    // call.
    KORT_OS::dirent_t* result = &entry;
    EXPECT_NE(0, KORT_OS::readdir_r(nullptr, &entry, &result, kUtf8));
    EXPECT_EQ(nullptr, result);
}

TEST_F(KortOSTest, OnlyUtf8PathsAreAccepted) {
    KORT_OS::stat_t st;
    EXPECT_EQ(0, KORT_OS::stat(m_dir.path().c_str(), &st, "utf8"));
    EXPECT_EQ(0, KORT_OS::stat(m_dir.path().c_str(), &st, nullptr));
    // Cleared first, so that EINVAL can only come from the call that follows.
    errno = 0;
    EXPECT_LT(KORT_OS::stat(m_dir.path().c_str(), &st, "GBK"), 0);
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(nullptr, KORT_OS::opendir(m_dir.path().c_str(), "ISO-8859-1"));

    // Opened with an accepted encoding, so that the refusal below comes from readdir_r alone.
    KORT_OS::DIR_t* dir = KORT_OS::opendir(m_dir.path().c_str(), kUtf8);
    ASSERT_NE(nullptr, dir);
    KORT_OS::dirent_t entry;
    KORT_OS::dirent_t* result = &entry;
    // readdir_r returns the error number itself, whereas stat returns a negative value and sets
    // errno.
    EXPECT_EQ(EINVAL, KORT_OS::readdir_r(dir, &entry, &result, "GBK"));
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(0, KORT_OS::closedir(dir));
}

}  // namespace
