// A folder's ".hidden" list: what its lines hide, and which files are not
// read as one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/kcommand/hidden_list.h"

namespace platform_linux {
namespace {

struct ListCase {
  const char* what;
  std::string contents;
  std::vector<std::string> listed;
  std::vector<std::string> notListed;
};

TEST(HiddenListTest, EachLineIsOneNameExactlyAsWritten) {
  using std::string;
  // The length 8 in the NUL row counts the NUL itself, so the bytes after it reach the parser. The
  // 256-letter line is one byte over the longest name accepted here, and the 255-letter line after
  // it must still be found, so a rejected line may not end the parsing.
  const ListCase kCases[] = {
      {"lines, the last without a line feed",
       "one\ntwo words\nthree",
       {"one", "two words", "three"},
       {"on", "two", "words", ""}},
      {"blanks and a CR belong to the name",
       " lead\ntrail \ncrlf\r\n",
       {" lead", "trail ", "crlf\r"},
       {"lead", "trail", "crlf"}},
      {"empty lines and dots hide nothing",
       "\n\n.\n..\nx\n",
       {"x"},
       {"", ".", ".."}},
      {"a path is not a name",
       "sub/file\n/etc\nok",
       {"ok"},
       {"sub/file", "sub", "file", "etc", "/etc"}},
      {"a line with a NUL is not a name",
       string("bad\0x\nok", 8),
       {"ok"},
       {"bad", "x"}},
      {"a line longer than a name",
       string(256, 'n') + "\n" + string(255, 'm'),
       {string(255, 'm')},
       {string(256, 'n')}},
      {"bytes that are not UTF-8 name only themselves",
       "\xFF\xFE\n",
       {"\xFF\xFE"},
       {"\xFF", "?"}},
      {"nothing", "", {}, {"", "x"}},
  };
  for (const ListCase& row : kCases) {
    SCOPED_TRACE(row.what);
    const HiddenList list =
        HiddenList::FromContents(row.contents.data(), row.contents.size());
    for (const std::string& name : row.listed) {
      EXPECT_TRUE(list.Lists(name.c_str())) << name;
    }
    for (const std::string& name : row.notListed) {
      EXPECT_FALSE(list.Lists(name.c_str())) << name;
    }
  }
}

// Gives each test a new folder under /tmp, reached in two ways: the tests create files by path,
// while HiddenList::Read gets only the folder's descriptor.
class HiddenListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/hidden-list-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    folder_ = open(pattern, O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder_, 0);
  }
  void TearDown() override {
    close(folder_);
    // A test may leave a file, a link, a FIFO or a directory named .hidden, so the folder is
    // removed recursively.
    const std::string command = "rm -rf '" + directory_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const char* name) const { return directory_ + "/" + name; }
  void Write(const char* name, const std::string& contents) {
    // O_TRUNC lets a second Write in the same test replace the earlier contents instead of leaving
    // their tail behind.
    const int file =
        open(Path(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, contents.data(), contents.size()),
              ssize_t(contents.size()));
    close(file);
  }

  std::string directory_;
  int folder_ = -1;
};

TEST_F(HiddenListFileTest, ARegularFileIsRead) {
  Write(".hidden", "secret\n");
  EXPECT_TRUE(HiddenList::Read(folder_).Lists("secret"));
}

TEST_F(HiddenListFileTest, UpToTheCapacityAndNotBeyond) {
  std::string contents = "secret\n";
  // Pads with line feeds to exactly the capacity; empty lines hide nothing, so "secret" stays the
  // only name.
  contents.resize(kHiddenListCapacity, '\n');
  Write(".hidden", contents);
  EXPECT_TRUE(HiddenList::Read(folder_).Lists("secret"));
  Write(".hidden", contents + "x");
  // One byte more and the whole list is dropped, not cut: "secret" stands at the start and would
  // survive a cut.
  EXPECT_TRUE(HiddenList::Read(folder_).empty());
}

// None of these may hold the listing up or hide anything.
TEST_F(HiddenListFileTest, WhatIsNoRegularFileHidesNothing) {
  EXPECT_TRUE(HiddenList::Read(folder_).empty()) << "no .hidden";
  Write("elsewhere", "secret\n");
  // The relative target resolves from the link's own folder, so the link leads to a readable list.
  // Following it would hide "secret" and fail the check.
  ASSERT_EQ(symlink("elsewhere", Path(".hidden").c_str()), 0);
  EXPECT_TRUE(HiddenList::Read(folder_).empty()) << "a symbolic link";
  // Each kind is unlinked before the next is made, as mkfifo and mkdir fail on a name that exists.
  ASSERT_EQ(unlink(Path(".hidden").c_str()), 0);
  ASSERT_EQ(mkfifo(Path(".hidden").c_str(), 0644), 0);
  // A blocking open of a FIFO for reading waits for a writer, so a reader that did that would hang
  // here instead of failing.
  EXPECT_TRUE(HiddenList::Read(folder_).empty()) << "a FIFO nobody writes";
  ASSERT_EQ(unlink(Path(".hidden").c_str()), 0);
  // A directory can be opened for reading, so a successful open alone does not prove that .hidden
  // is a regular file.
  ASSERT_EQ(mkdir(Path(".hidden").c_str(), 0755), 0);
  EXPECT_TRUE(HiddenList::Read(folder_).empty()) << "a directory";
}

}  // namespace
}  // namespace platform_linux
