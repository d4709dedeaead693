// What an unattended run prints, driven in-process: text from the packed
// file with its control characters spelled out, the line for a file that
// carries no digest, and what --quiet holds back and lets through.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "flow_fixture.h"
#include "container/inspect.h"
#include "platform/msgbox.h"
#include "resources/string_ids.h"
#include "shell/unattended.h"

namespace kavel::test {
namespace {

// Whatever is written to the stream, as one text.
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  std::FILE* stream() { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

class UnattendedLines : public FlowTest {
 protected:
  // Runs the delivery unattended into `target`, the file names and the
  // messages both into `lines`.
  int run_unattended(CapturedStream& lines, const std::string& target, bool quiet = false) {
    UnattendedRun unattended;
    unattended.target = target;
    unattended.quiet = quiet;
    unattended.messages = lines.stream();
    state_->settings.announce = quiet ? nullptr : lines.stream();
    script_unattended_user(*user_, *state_, unattended);
    const int status = run();
    end_unattended_run(unattended, status);
    return status;
  }
};

bool has_raw_control(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
  }
  return false;
}

TEST_F(UnattendedLines, TextFromThePackedFileIsSpelledOutWhereverItIsPrinted) {
  SectionWriter w;
  w.set_product("ORCH\x1b", "Orchard\x1b]0;owned\x07 Notes");
  w.add_directory(".");
  w.add_member(stored_member(".\\EVIL\x1b[2J\nNAME.TXT", std::string("x")));
  w.set_setup("SET\x1b[31mUP.SH", "a\x1b]2;b\x07 c");
  w.write(packed_);

  CapturedStream captured;
  EXPECT_EQ(run_unattended(captured, destination_), kExitStartFailed);  // no such setup program
  const std::string lines = captured.text();
  EXPECT_FALSE(has_raw_control(lines)) << lines;
  EXPECT_NE(lines.find("Unpacking .\\EVIL\\x1b[2J\\nNAME.TXT\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Orchard\\x1b]0;owned\\x07 Notes"), std::string::npos) << lines;

  CapturedStream list;
  CapturedStream info;
  CapturedStream errors;
  EXPECT_EQ(list_packed_file(packed_.c_str(), "pkg.run", list.stream(), errors.stream()), 0);
  EXPECT_EQ(describe_packed_file(packed_.c_str(), "pkg.run", info.stream(), errors.stream()), 0);
  EXPECT_FALSE(has_raw_control(list.text())) << list.text();
  EXPECT_NE(list.text().find("EVIL\\x1b[2J\\nNAME.TXT\n"), std::string::npos) << list.text();
  EXPECT_FALSE(has_raw_control(info.text())) << info.text();
  for (const char* shown : {"Product id:       ORCH\\x1b\n", "Description:      Orchard\\x1b]0;owned\\x07 Notes\n",
                            "Setup program:    SET\\x1b[31mUP.SH\n", "Setup arguments:  a\\x1b]2;b\\x07 c\n"}) {
    EXPECT_NE(info.text().find(shown), std::string::npos) << shown << info.text();
  }
}

TEST_F(UnattendedLines, AFileWithoutDigestSaysSoOnce) {
  for (const bool zero_digest : {false, true}) {
    SCOPED_TRACE(zero_digest);
    SectionWriter w = product();
    w.set_setup("", "");
    w.zero_digest = zero_digest;
    w.write(packed_);
    CapturedStream captured;
    const std::string target = destination_ + (zero_digest ? "-none" : "-md5");
    EXPECT_EQ(run_unattended(captured, target), kExitDone);
    const std::string lines = captured.text();
    const std::string line = "this file carries no digest; only its members' checks were made\n";
    const size_t at = lines.find(line);
    EXPECT_EQ(at != std::string::npos, zero_digest) << lines;
    if (at != std::string::npos) {
      EXPECT_EQ(lines.find(line, at + 1), std::string::npos) << lines;
    }
    new_run();
  }
}

// A box with the information icon can tell of a failure ("Could not create
// ..."): a quiet run that fails prints every message, in order.
TEST_F(UnattendedLines, QuietHoldsBackOnlyWhileTheRunGoesWell) {
  product().write(packed_);
  std::ofstream(root_ + "/plain-file") << "x";
  CapturedStream captured;
  EXPECT_EQ(run_unattended(captured, root_ + "/plain-file/sub", true), kExitUnpackFailed);
  const std::string failed = captured.text();
  const size_t cannot = failed.find("Could not create");
  const size_t not_unpacked = failed.find("Orchard Notes was not unpacked.");
  EXPECT_NE(cannot, std::string::npos) << failed;
  EXPECT_NE(not_unpacked, std::string::npos) << failed;
  EXPECT_LT(cannot, not_unpacked);
}

// The answer follows the message's id, never its wording: a question with
// another text gets the same answer, and an unknown one its default button.
TEST(UnattendedAnswer, IsKeyedByTheMessageId) {
  struct Case {
    uint32_t message_id;
    bool remove;
    uint32_t answer;
  };
  const Case cases[] = {
      {STR_CREATE_DIRECTORY, false, MBID_OK}, {STR_LOW_SPACE, false, MBID_OK},
      {STR_ALREADY_EXISTS, false, MBID_YES},  {STR_UNPACK_FAILED, false, MBID_YES},
      {STR_CANCEL_QUESTION, false, MBID_NO},  {STR_QUIT_QUESTION, false, MBID_NO},
      {STR_REMOVE_EARLIER, false, MBID_NO},   {STR_REMOVE_EARLIER, true, MBID_YES},
      {0, false, MBID_CANCEL},                {STR_NOT_VALID, true, MBID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_id);
    UnattendedRun run;
    run.remove = c.remove;
    MessageBoxView box;
    box.message_id = c.message_id;
    box.text = "Reworded: nothing here matches the string table.";
    box.buttons = {MBID_OK, MBID_CANCEL};
    box.default_button = MBID_CANCEL;
    EXPECT_EQ(unattended_answer(run, box), c.answer);
  }
}

}  // namespace
}  // namespace kavel::test
