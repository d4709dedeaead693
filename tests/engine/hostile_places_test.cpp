// What is already at a member's name, and what changes under a delivery:
// nothing at a name is ever opened for writing, files are renamed into
// place whole, the packed file read is the one opened at start, and a
// rollback leaves the destination exactly as it was.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "engine_fixture.h"

namespace kavel {
namespace {

using test::Bytes;

class HostilePlacesTest : public test::EngineTest {
 protected:
  // A product of one directory and two files, the second one damaged, so
  // that its unpack fails after the first file was written.
  void failing_product(test::SectionWriter& w) {
    w.add_directory(".");
    w.add_directory(".\\SUB");
    w.add_member(test::stored_member(".\\A.TXT", "new a"));
    test::MemberSpec broken = test::compressed_member(".\\SUB\\B.TXT", "damaged");
    broken.data.back() ^= 1;
    w.add_member(broken);
  }
  // Every name below the destination with its content ("<dir>" for a
  // directory), to compare before and after.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination_)) {
      const std::string relative = std::filesystem::relative(entry.path(), destination_).string();
      tree[relative] = entry.is_directory() ? "<dir>" : content(relative);
    }
    return tree;
  }
};

TEST_F(HostilePlacesTest, SomethingNotARegularFileAtAMembersNameFailsIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
      {"directory", [](const std::string& path) { mkdir(path.c_str(), 0755); }},
      {"socket",
       [](const std::string& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
         bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
         close(fd);
       }},
  };
  for (const Case& k : cases) {
    const std::string path = destination_ + "/A.TXT";
    std::filesystem::remove_all(path);
    k.make(path);
    test::SectionWriter w;
    w.add_member(test::stored_member(".\\A.TXT", "data"));
    EXPECT_EQ(unpack(w), kCannotCreateOutputFile) << k.what;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << k.what;
    EXPECT_FALSE(S_ISREG(st.st_mode)) << k.what << " is left as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination_), {}), 1) << k.what;
  }
}

TEST_F(HostilePlacesTest, AHardLinkAtAMembersNameKeepsItsOtherName) {
  const std::string outside = dir_ / "outside.txt";
  test::write_file(outside, Bytes(5, 'o'));
  ASSERT_EQ(link(outside.c_str(), (destination_ + "/A.TXT").c_str()), 0);
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\A.TXT", "new"));
  EXPECT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(content("A.TXT"), "new");
  const Bytes kept = test::read_file(outside);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "ooooo");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination_), {}), 1)
      << "what it replaced goes once the delivery succeeded";
}

// Killed in the middle of a file: nothing is under its name, neither the
// new file cut short nor a truncated old one.
TEST_F(HostilePlacesTest, AKillMidFileLeavesNoShortFileUnderItsName) {
  test::write_file(destination_ + "/BIG.BIN", Bytes(10, 'o'));
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\BIG.BIN", Bytes(1 << 20, 'n')));
  w.write(packed_);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    // After the first chunk: tell the parent, and wait to be killed.
    struct StopSink : ProgressSink {
      int fd;
      void refresh() override {
        if (write(fd, "x", 1) == 1) pause();
      }
      void set_target(const char*) override {}
    } sink;
    sink.fd = ready[1];
    progress_.dialog_present = true;
    engine_.progress = &progress_;
    engine_.sink = &sink;
    unpack_written(destination_);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(content("BIG.BIN"), std::string(10, 'o'));
}

TEST_F(HostilePlacesTest, ADirectoryRecordWhoseNameIsAFileFails) {
  test::write_file(destination_ + "/SUB", Bytes(1, 'f'));
  test::SectionWriter w;
  w.add_directory(".\\SUB");
  EXPECT_EQ(unpack(w), kCannotCreateOutputFile);
  EXPECT_EQ(content("SUB"), "f");
}

TEST_F(HostilePlacesTest, TheFileOpenedIsTheFileUnpacked) {
  test::SectionWriter genuine;
  genuine.add_member(test::stored_member(".\\A.TXT", "genuine"));
  genuine.write(packed_);
  ASSERT_EQ(open_packed_file(container_, packed_.c_str()), kSuccess);
  // Another file renamed over the packed file's path once it was opened.
  test::SectionWriter other;
  other.add_member(test::stored_member(".\\A.TXT", "swapped"));
  other.write(dir_ / "other");
  ASSERT_EQ(rename((dir_ / "other").c_str(), packed_.c_str()), 0);
  EXPECT_EQ(kavel::unpack(engine_, container_, UnpackRequest{destination_, {}}), kSuccess);
  EXPECT_EQ(content("A.TXT"), "genuine");
}

TEST_F(HostilePlacesTest, ARollbackLeavesTheDestinationExactlyAsItWas) {
  test::write_file(destination_ + "/A.TXT", Bytes(3, 'u'));  // the user's, overwritten
  test::write_file(destination_ + "/MINE.TXT", Bytes(2, 'm'));
  const auto before = snapshot();
  test::SectionWriter w;
  failing_product(w);
  ASSERT_EQ(unpack(w), kMemberIncomplete);
  EXPECT_EQ(content("A.TXT"), "new a");
  EXPECT_EQ(remove(destination_), kSuccess);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(engine_.kept.empty());

  // Until the delivery is made final, even a complete unpack can be undone
  // (a signal after the files, before the record).
  test::SectionWriter sound;
  sound.add_member(test::stored_member(".\\A.TXT", "new a"));
  sound.write(packed_);
  ASSERT_EQ(open_packed_file(container_ = Container(), packed_.c_str()), kSuccess);
  ASSERT_EQ(kavel::unpack(engine_, container_, UnpackRequest{destination_, {}}), kSuccess);
  EXPECT_EQ(remove(destination_), kSuccess);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HostilePlacesTest, ARollbackRemovesOnlyDirectoriesThisRunCreated) {
  test::SectionWriter w;
  failing_product(w);
  w.write(packed_);
  // An existing empty destination stays.
  ASSERT_EQ(unpack_written(destination_), kMemberIncomplete);
  EXPECT_EQ(remove(destination_), kSuccess);
  EXPECT_TRUE(std::filesystem::is_empty(destination_));

  // One the caller created, with its missing parents, goes with them.
  const std::string outer = dir_ / "outer";
  const std::string nested = outer + "/nested";
  std::filesystem::create_directories(nested);
  ASSERT_EQ(unpack_written(nested, {outer, nested}), kMemberIncomplete);
  EXPECT_EQ(remove(nested), kSuccess);
  EXPECT_FALSE(std::filesystem::exists(outer));
}

TEST_F(HostilePlacesTest, ARollbackKeepsAFileThatChangedSinceItWasWritten) {
  test::SectionWriter w;
  failing_product(w);
  ASSERT_EQ(unpack(w), kMemberIncomplete);
  test::write_file(destination_ + "/A.TXT", Bytes(5, 'e'));  // edited meanwhile, same size
  EXPECT_EQ(remove(destination_), kSuccess);
  EXPECT_EQ(content("A.TXT"), "eeeee");
  EXPECT_EQ(engine_.kept, (std::vector<std::string>{".\\A.TXT"}));
}

}  // namespace
}  // namespace kavel
