// Unpacking: stored and compressed members, directories, times and
// permission bits, and the failures a member can meet.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <random>

#include "engine/file_times.h"
#include "engine_fixture.h"
#include "support/root.h"

namespace kavel {
namespace {

using test::Bytes;

// Uses lstat, so a symbolic link is described as itself rather than as its target; the return
// value is not checked.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// The fixed seed 7 makes every call with the same size return the same bytes, so runs repeat
// exactly. Each char keeps only the low byte of the generator's 32-bit output.
std::string noise_text(size_t size) {
  std::mt19937 random(7);
  std::string text(size, 0);
  for (char& c : text) c = char(random());
  return text;
}

class UnpackTest : public test::EngineTest {};

// Directories are added before the members inside them, so each parent already exists when a file
// is written into it.
TEST_F(UnpackTest, UnpacksDirectoriesAndStoredAndCompressedMembers) {
  const std::string big = noise_text(200000);  // several chunks, several refills
  test::SectionWriter w;
  w.add_directory(".");
  w.add_directory(".\\SUB");
  w.add_directory(".\\SUB\\DEEP");
  w.add_member(test::stored_member(".\\README.TXT", "hello\n"));
  w.add_member(test::stored_member(".\\SUB\\BIG.BIN", big));
  w.add_member(test::compressed_member(".\\SUB\\DEEP\\Z.TXT", std::string(100000, 'z')));
  test::MemberSpec extended = test::compressed_member(".\\SUB\\X.BIN", big);
  extended.type = format::kMemberExtended;
  w.add_member(extended);
  test::MemberSpec type10 = test::stored_member(".\\TEN.TXT", "ten");
  type10.type = format::kMember84;
  w.add_member(type10);
  test::MemberSpec type16 = test::stored_member(".\\SIXTEEN.TXT", "sixteen");
  type16.type = format::kMember84Replace;
  w.add_member(type16);
  // A section of type 5 with 33 zero bytes follows the members; the expected kSuccess shows that
  // such a section does not stop the walk.
  w.add(5, Bytes(33, 0));

  EXPECT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(content("README.TXT"), "hello\n");
  EXPECT_EQ(content("SUB/BIG.BIN"), big);
  EXPECT_EQ(content("SUB/DEEP/Z.TXT"), std::string(100000, 'z'));
  EXPECT_EQ(content("SUB/X.BIN"), big);
  EXPECT_EQ(content("TEN.TXT"), "ten");
  EXPECT_EQ(content("SIXTEEN.TXT"), "sixteen");
  char cwd[4096];
  // Unpacking writes below destination_ without making it the current directory.
  EXPECT_NE(std::string(getcwd(cwd, sizeof cwd)), destination_) << "the current directory is left alone";
}

// The allocator refuses any request larger than the limit. Expecting chunk_size to equal the limit
// means the engine must fall back from larger requests to one that is granted, and the output must
// not depend on the buffer size.
TEST_F(UnpackTest, SmallTransferBuffersGiveTheSameFiles) {
  const std::string big = noise_text(150000);
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\S.BIN", big));
  w.add_member(test::compressed_member(".\\C.BIN", big));
  w.write(packed_);
  // Each pass opens a fresh Container. The second pass writes over the first pass's files, which
  // works because existing files are replaced.
  for (size_t limit : {size_t(8192), size_t(4096)}) {
    Container c;
    c.allocate = [limit](size_t size) {
      // A null unique_ptr is how the hook refuses a request.
      return std::unique_ptr<uint8_t[]>(size <= limit ? new uint8_t[size] : nullptr);
    };
    ASSERT_EQ(open_packed_file(c, packed_.c_str()), kSuccess);
    ASSERT_EQ(kavel::unpack(engine_, c, UnpackRequest{destination_, {}}), kSuccess);
    EXPECT_EQ(c.chunk_size, limit);
    EXPECT_EQ(content("S.BIN"), big);
    EXPECT_EQ(content("C.BIN"), big);
  }
}

// The byte \xE9 and the mixed case reach the disk unchanged. A name without the ".\\" prefix
// unpacks to the same place as one with it.
TEST_F(UnpackTest, NamesKeepTheirBytesAndCase) {
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\Mixed Case \xE9.Txt", "x"));
  w.add_member(test::stored_member("NOPREFIX.TXT", "y"));
  EXPECT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(content("Mixed Case \xE9.Txt"), "x");
  EXPECT_EQ(content("NOPREFIX.TXT"), "y");
}

TEST_F(UnpackTest, FileTimesComeFromTheEntryInLocalTime) {
  test::MemberSpec leap = test::stored_member(".\\LEAP.TXT", "x");
  leap.date = "02/29/1996";
  leap.time = "23:59.58";
  test::MemberSpec odd = test::stored_member(".\\ODD.TXT", "x");
  odd.date = "02/29/1996";
  // Time is kept in two-second units, so 59 seconds becomes 58 (59 / 2 = 29, 29 * 2 = 58). Both
  // entries must therefore stamp the same time.
  odd.time = "23:59.59";  // kept in units of two seconds
  test::SectionWriter w;
  w.add_member(leap);
  w.add_member(odd);
  ASSERT_EQ(unpack(w), kSuccess);
  struct tm expected {};
  expected.tm_year = 96;
  expected.tm_mon = 1;
  expected.tm_mday = 29;
  expected.tm_hour = 23;
  expected.tm_min = 59;
  expected.tm_sec = 58;
  // A tm_isdst of -1 lets mktime decide daylight saving itself, so the expected value matches the
  // local-time conversion in any zone.
  expected.tm_isdst = -1;
  const time_t when = mktime(&expected);
  for (const char* name : {"LEAP.TXT", "ODD.TXT"}) {
    struct stat st = stat_of(destination_ + "/" + name);
    EXPECT_EQ(st.st_mtime, when) << name;
    EXPECT_EQ(st.st_atime, when) << name;
  }
}

// The high 16 bits of the attributes carry the mode. Only the 0777 bits are applied, so 04755
// gives 0755 and 07777 gives 0777.
TEST_F(UnpackTest, PermissionBitsComeFromTheAttributesHighHalf) {
  struct Case {
    const char* name;
    uint32_t attributes;
    mode_t expected;
  } cases[] = {
      {"EXEC.SH", (0755u << 16) | 0x20, 0755},
      {"PRIVATE.TXT", (0600u << 16) | 0x20, 0600},
      {"SETUID.SH", (04755u << 16) | 0x20, 0755},  // never set-user-id, set-group-id or sticky
      {"STICKY.SH", (07777u << 16) | 0x20, 0777},
      {"PLAIN.TXT", 0x20, 0644},                 // the umask's default
  };
  // The umask is fixed at 022 so PLAIN.TXT, whose high half is zero, gets a predictable 0666 &
  // ~022 = 0644. The old mask is restored right after unpacking.
  const mode_t old_mask = umask(022);
  test::SectionWriter w;
  for (const Case& k : cases) {
    test::MemberSpec m = test::stored_member(std::string(".\\") + k.name, "data");
    m.attributes = k.attributes;
    w.add_member(m);
  }
  EXPECT_EQ(unpack(w), kSuccess);
  umask(old_mask);
  for (const Case& k : cases)
    EXPECT_EQ(stat_of(destination_ + "/" + k.name).st_mode & 07777, k.expected) << k.name;
}

// An empty member still creates its file and receives its time. Only the date is changed here, so
// the expectation shows the default entry time as 12:34.56.
TEST_F(UnpackTest, EmptyAndUnknownMembers) {
  test::SectionWriter empty;
  test::MemberSpec nothing = test::stored_member(".\\EMPTY.TXT", "");
  nothing.date = "01/02/2003";
  empty.add_member(nothing);
  EXPECT_EQ(unpack(empty), kSuccess);
  EXPECT_TRUE(exists("EMPTY.TXT"));
  EXPECT_EQ(stat_of(destination_ + "/EMPTY.TXT").st_mtime, member_time("01/02/2003", "12:34.56"));

  test::SectionWriter unknown;
  test::MemberSpec odd = test::stored_member(".\\ODD.BIN", "some data");
  // Method 7 is one the engine does not handle, so the member ends incomplete and nothing is left
  // under its name.
  odd.method = 7;
  odd.date = "01/02/2003";
  unknown.add_member(odd);
  EXPECT_EQ(unpack(unknown), kMemberIncomplete);
  EXPECT_FALSE(exists("ODD.BIN")) << "an incomplete file never gets its name";
}

// Each broken member is followed by AFTER.TXT. The first failure must end the whole walk, leave no
// file under the broken member's name, and leave the destination completely empty.
TEST_F(UnpackTest, IncompleteAndDamagedMembersFail) {
  auto stored_cut = [] {
    test::MemberSpec m = test::stored_member(".\\CUT.TXT", "only this");
    m.stored_size = 1000;
    return m;
  };
  auto bad_crc = [] {
    test::MemberSpec m = test::compressed_member(".\\CUT.TXT", std::string(5000, 'c'));
    // This flips bits in the last byte of the member's data, which the case list labels a CRC-32
    // mismatch.
    m.data.back() ^= 0x55;
    return m;
  };
  auto size_too_small = [] {
    test::MemberSpec m = test::compressed_member(".\\CUT.TXT", std::string(5000, 'c'));
    // The first four bytes of a compressed member's data hold the announced unpacked size. Here
    // 4,000 is announced while the stream yields 5,000.
    format::put_u32(m.data.data(), 4000);  // 4,000 bytes announced, 5,000 in the stream
    return m;
  };
  auto size_zero = [] {
    test::MemberSpec m = test::compressed_member(".\\CUT.TXT", "abc");
    format::put_u32(m.data.data(), 0);
    return m;
  };
  auto size_field_cut = [] {
    test::MemberSpec m = test::stored_member(".\\CUT.TXT", "ab");
    // Marking a 2-byte stored member as deflated leaves too few bytes for the four-byte size
    // field.
    m.method = format::kDeflated;
    return m;
  };
  auto stream_cut = [] {
    test::MemberSpec m = test::compressed_member(".\\CUT.TXT", noise_text(50000));
    // stored_size keeps the full length while the data is halved, so the section ends before the
    // stream does.
    m.stored_size = uint32_t(m.data.size());
    m.data.resize(m.data.size() / 2);
    return m;
  };
  struct Case {
    const char* what;
    test::MemberSpec member;
  } cases[] = {
      {"stored data cut off", stored_cut()},
      {"wrong CRC-32", bad_crc()},
      {"announced size too small", size_too_small()},
      {"announced size 0", size_zero()},
      {"size field cut off", size_field_cut()},
      {"stream cut off", stream_cut()},
  };
  for (const Case& k : cases) {
    test::SectionWriter w;
    w.add_member(k.member);
    w.add_member(test::stored_member(".\\AFTER.TXT", "x"));
    EXPECT_EQ(unpack(w), kMemberIncomplete) << k.what;
    EXPECT_FALSE(exists("AFTER.TXT")) << k.what << ": the walk stops";
    EXPECT_FALSE(exists("CUT.TXT")) << k.what << ": no short file under its name";
    // Counting every entry checks that no leftover file remains under any name, not only under
    // CUT.TXT.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination_), {}), 0) << k.what;
  }
}

TEST_F(UnpackTest, ACompressedMemberWithSpareStoredBytesUnpacks) {
  test::MemberSpec m = test::compressed_member(".\\SPARE.TXT", std::string(70000, 's'));
  // Thirteen bytes after a complete compressed stream are skipped, and the file still matches.
  m.data.resize(m.data.size() + 13, 0xAB);
  test::SectionWriter w;
  w.add_member(m);
  EXPECT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(content("SPARE.TXT"), std::string(70000, 's'));
}

TEST_F(UnpackTest, ShortHeadersAndBadNameLengthsAreShortReads) {
  auto with_length = [](int16_t length) {
    test::MemberSpec m = test::stored_member(".\\N.TXT", "x");
    m.name_length = length;
    return test::member_body(m);
  };
  struct Case {
    const char* what;
    uint16_t type;
    Bytes body;
  } cases[] = {
      {"negative name length", 2, with_length(-1)},
      {"name longer than 259", 2, with_length(260)},
      {"name running past the file", 2, with_length(5000)},
      {"entry header cut off", 2, Bytes(50, 0)},
      {"extended header cut off", 3, Bytes(90, 0)},
      {"directory record cut off", 1, Bytes(10, 0)},
      {"directory name longer than 256", 1, test::directory_body(std::string(300, 'd'), 301)},
      {"directory name length negative", 1, test::directory_body(".\\D", -3)},
  };
  // Each body is written as a single section of the given type, so the header reader sees exactly
  // these bytes. Every case must end in kShortRead.
  for (const Case& k : cases) {
    test::SectionWriter w;
    w.add(k.type, k.body);
    EXPECT_EQ(unpack(w), kShortRead) << k.what;
  }
}

TEST_F(UnpackTest, LongestNamesFitTheirBuffers) {
  // ".\\D\\" is 4 bytes; 4 + 255 = 259, the longest name an ordinary entry accepts.
  const std::string longest = ".\\D\\" + std::string(255, 'n');  // 259 bytes
  test::MemberSpec extended = test::stored_member(".\\D\\" + std::string(251, 'e'), "e");  // 255
  extended.type = format::kMemberExtended;
  test::SectionWriter w;
  w.add_directory(".\\D");
  w.add_member(test::stored_member(longest, "x"));
  w.add_member(extended);
  EXPECT_EQ(unpack(w), kSuccess);
  EXPECT_TRUE(exists("D/" + std::string(255, 'n')));
  EXPECT_TRUE(exists("D/" + std::string(251, 'e')));

  // 4 + 252 = 256 bytes is one more than the extended entry allows (4 + 251 = 255 succeeded
  // above).
  test::MemberSpec too_long = test::stored_member(".\\D\\" + std::string(252, 'e'), "e");  // 256
  too_long.type = format::kMemberExtended;
  test::SectionWriter over;
  over.add_member(too_long);
  EXPECT_EQ(unpack(over), kShortRead);
}

TEST_F(UnpackTest, ExistingFilesAreReplaced) {
  test::write_file(destination_ + "/OLD.TXT", Bytes(5000, 'o'));
  test::SectionWriter w;
  w.add_directory(".");  // the destination exists: not an error
  w.add_member(test::stored_member(".\\OLD.TXT", "new"));
  EXPECT_EQ(unpack(w), kSuccess);
  // The 5,000-byte old file becomes exactly "new", so none of its old tail survives.
  EXPECT_EQ(content("OLD.TXT"), "new");
}

TEST_F(UnpackTest, MissingParentsFail) {
  test::SectionWriter member;
  member.add_member(test::stored_member(".\\NODIR\\A.TXT", "a"));
  // A member whose directory is missing fails with kCannotCreateOutputFile.
  EXPECT_EQ(unpack(member), kCannotCreateOutputFile);

  test::SectionWriter directory;
  directory.add_directory(".\\NODIR\\SUB");
  // A directory whose parent is missing fails with kPathNotFound, and no parent is created along
  // the way.
  EXPECT_EQ(unpack(directory), kPathNotFound);
  EXPECT_FALSE(exists("NODIR"));
}

TEST_F(UnpackTest, NoSectionsIsItsOwnResult) {
  test::SectionWriter w;
  watch_progress();
  progress_.percent_done = 42;
  EXPECT_EQ(unpack(w), kNoSections);
  // With no sections at all, unpacking reports kNoSections before touching progress, so the value
  // 42 survives.
  EXPECT_EQ(progress_.percent_done.load(), 42u) << "progress is not reset";
}

TEST_F(UnpackTest, AnUnusableDestinationOrPackedFile) {
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\A.TXT", "a"));
  w.write(packed_);
  // A destination that does not exist fails when it is set, before any member is read.
  EXPECT_EQ(unpack_written(dir_ / "missing"), kCannotSetDirectory);
  Container c;
  EXPECT_EQ(open_packed_file(c, (dir_ / "nofile").c_str()), kCannotOpenPackedFile);
}

// As an unprivileged user (root ignores file modes): an existing read-only
// file cannot be replaced.
TEST_F(UnpackTest, AReadOnlyExistingFileCannotBeCreated) {
  // Root is needed to give away ownership and to drop to another user; the check itself runs in an
  // unprivileged child.
  KAVEL_SKIP_UNLESS_ROOT();
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\RO.TXT", "new"));
  w.write(packed_);
  test::write_file(destination_ + "/RO.TXT", Bytes(3, 'o'));
  chmod((destination_ + "/RO.TXT").c_str(), 0444);
  chmod(dir_.path().c_str(), 0755);
  // The destination directory is handed to user 65534, and the packed file and scratch directory
  // are made readable and searchable, so the child can reach them.
  chown(destination_.c_str(), 65534, 65534);
  chmod(packed_.c_str(), 0644);
  pid_t child = fork();
  if (child == 0) {
    // Supplementary groups are cleared and the group is set while still privileged, before setuid
    // gives privilege up. Exit code 100 separates a failed drop from a wrong result, which exits
    // with 1.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(unpack_written(destination_) == kCannotCreateOutputFile ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The read-only file keeps its original three bytes.
  EXPECT_EQ(content("RO.TXT"), "ooo");
}

}  // namespace
}  // namespace kavel
