// The delivery from start to end, driven by a headless user: each course of
// the flow, with what the user sees, what lands on disk and in the profile,
// and how the program exits.
#include <gtest/gtest.h>

#include "dialogs/progress_dialog.h"
#include "flow_fixture.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/pause_gate.h"
#include "platform/window.h"
#include "resources/string_ids.h"
#include "shell/delivery_flow.h"
#include "shell/main_window.h"

namespace kavel::test {
namespace {

using Ids = std::vector<uint32_t>;

TEST_F(FlowTest, FirstDeliveryUnpacksRemembersAndStartsTheSetupProgram) {
  product().write(packed_);
  choose(destination_);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  EXPECT_EQ(run(), kExitDone);

  EXPECT_EQ(shown(kFlowMessages), (Ids{914, 907, 952}));
  EXPECT_EQ(file_text(destination_ + "/README.TXT"), "read me\n");
  EXPECT_EQ(file_text(destination_ + "/DOCS/GUIDE.TXT"), std::string(3000, 'g'));
  EXPECT_EQ(record(), destination_);
  EXPECT_EQ(state_->destination_request.initial_path, home_ + "/pkg");
  // What the files take unpacked, read from the packed file.
  ASSERT_TRUE(state_->footprint.has_value());
  EXPECT_EQ(state_->footprint->file_sizes.size(), 3u);
  EXPECT_EQ(state_->footprint->file_sizes[1], 3000u);
  EXPECT_EQ(state_->footprint->directories, 2u);
  // The worker asked its own question, through the main thread's screen.
  EXPECT_FALSE(user_->boxes()[1].view.from_main_thread);
  // The reminder names the destination and the product.
  EXPECT_NE(texts().back().find(destination_ + " can be safely removed after\n\nOrchard Notes\n\n"),
            std::string::npos);
  // The setup program ran in the destination, its arguments split as words
  // and never interpreted.
  ASSERT_TRUE(wait_for_file(destination_ + "/ran.txt"));
  EXPECT_EQ(file_text(destination_ + "/ran.txt"), destination_ + "\n[one]\n[two words]\n[$HOME]\n");
  // The flow made the destination current; the end put the old one back.
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
}

// The progress dialog names the file being written as a path below the
// destination, not as it is stored.
TEST_F(FlowTest, TheProgressDialogShowsTheTargetAsAPath) {
  SectionWriter w = product();
  w.add_member(stored_member(".\\DOCS\\_php_builtins.py", std::string("x")));
  w.write(packed_);
  choose(destination_);
  std::string target;
  user_->set_box_hook([&](const MessageBoxView& box) {
    if (box.message_id == STR_UNPACKED) target = dlg_item_text(state_->progress_dialog.load(), PROGRESS_TARGET);
  });
  EXPECT_EQ(run(), kExitDone);
  EXPECT_EQ(target, "DOCS/_php_builtins.py");
}

// The validation box's bar is repainted from the worker with a send, a
// round trip to the main thread, for each percentage. When nobody watches
// the screen (an unattended run) none is sent, and the delivery is the same.
TEST_F(FlowTest, AScreenNobodyWatchesGetsNoRepaintsFromTheWorker) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "nobody watches");
    std::filesystem::remove(profile_.path);  // a first delivery each time, not a second run
    new_run(HeadlessOptions{.follow_changes = watched});
    SectionWriter w = product();
    w.trailer = Bytes(2'000'000, 0x5A);  // some thirty chunks to hash
    w.write(packed_);
    const std::string destination = destination_ + (watched ? "-watched" : "-unwatched");
    choose(destination);
    size_t bar_pictures = 0;
    user_->on_paint = [&] {
      const PaintOp& op = user_->paint_log().back();
      if (query_window_id(op.window) == DLG_VALIDATION && op.kind == PaintOp::Kind::DrawText) ++bar_pictures;
    };
    EXPECT_EQ(run(), kExitDone);
    EXPECT_EQ(file_text(destination + "/DOCS/GUIDE.TXT"), std::string(3000, 'g'));
    if (watched) {
      EXPECT_GE(bar_pictures, 10u);
    } else {
      EXPECT_LE(bar_pictures, 1u) << "at most the box's own first picture";
    }
  }
}

TEST_F(FlowTest, CancelInTheDestinationDialogEndsWithNothingWritten) {
  product().write(packed_);
  std::string caption;
  user_->on_dialog(DLG_DESTINATION, [&](HeadlessRenderer& hands, Hwnd dialog) {
    caption = window_text(state_->frame);
    hands.press_button(dialog, DID_CANCEL);
  });

  EXPECT_EQ(run(), kExitCancelled);
  // The caption line says what is being delivered.
  EXPECT_EQ(caption, "Orvane Product Delivery Application - Orchard Notes");

  EXPECT_EQ(shown(kFlowMessages), (Ids{935}));
  EXPECT_EQ(texts().back(), "Orchard Notes was not unpacked.  Run this packed file again to complete unpacking.");
  EXPECT_FALSE(record().has_value());
}

TEST_F(FlowTest, CancelDuringUnpackingRollsBackAndSays935) {
  product().write(packed_);
  choose(destination_);
  // Once the first file is whole, the worker is held at its next cancel
  // check, and the user presses Cancel.
  bool held = false;
  user_->on_paint = [&] {
    if (!held && path_exists(destination_ + "/README.TXT")) {
      held = true;
      state_->pause_gate.close();
    }
  };
  user_->answer_boxes("Do you really want to cancel", MBID_YES);
  bool first_file_was_there = false;
  user_->add_step([&](HeadlessRenderer& hands) {
    if (state_->pause_gate.waiting() == 0) return false;
    first_file_was_there = path_exists(destination_ + "/README.TXT");
    return hands.press_button(hands.find_dialog(DLG_PROGRESS), DID_CANCEL);
  });

  EXPECT_EQ(run(), kExitCancelled);

  EXPECT_TRUE(first_file_was_there);
  EXPECT_EQ(shown(kFlowMessages), (Ids{914, 935}));
  EXPECT_FALSE(path_exists(destination_ + "/README.TXT"));
  EXPECT_FALSE(path_exists(destination_)) << "the directory this run created goes too";
  EXPECT_FALSE(record().has_value());
}

// A directory where the second file belongs makes the unpacking fail.
class FailedUnpackTest : public FlowTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FailedUnpackTest, Message916OffersToRemoveWhatWasWritten) {
  const uint32_t answer = GetParam();
  product().write(packed_);
  std::filesystem::create_directories(destination_ + "/DOCS/GUIDE.TXT");
  choose(destination_);
  user_->answer_boxes("ERROR 5105: Unpack failed.", answer);

  EXPECT_EQ(run(), kExitUnpackFailed);

  EXPECT_EQ(shown(kFlowMessages), (Ids{942, 916}));
  EXPECT_EQ(path_exists(destination_ + "/README.TXT"), answer == MBID_NO);
  EXPECT_TRUE(path_exists(destination_ + "/DOCS/GUIDE.TXT")) << "what was there before stays";
  EXPECT_FALSE(record().has_value());
  EXPECT_FALSE(path_exists(destination_ + "/ran.txt"));
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, FailedUnpackTest, ::testing::Values(MBID_YES, MBID_NO));

TEST_F(FlowTest, SecondRunRemovesTheEarlierDeliveryWhenAsked) {
  product().write(packed_);
  choose(destination_);
  ASSERT_EQ(run(), kExitDone);
  ASSERT_TRUE(wait_for_file(destination_ + "/ran.txt"));
  std::filesystem::remove(destination_ + "/ran.txt");

  new_run();
  user_->answer_boxes("Orchard Notes was previously unpacked to\n\n" + destination_ + ".", MBID_YES);
  EXPECT_EQ(run(), kExitDone);

  EXPECT_EQ(shown(kFlowMessages), (Ids{950, 951}));
  EXPECT_EQ(user_->find_dialog(DLG_DESTINATION), kNoWindow);
  EXPECT_FALSE(path_exists(destination_));
  EXPECT_FALSE(record().has_value());
}

// Declining the removal and then cancelling, or a delivery with /nx, must
// not orphan the earlier files: only a new recorded delivery replaces the
// record, and only a removal deletes it.
TEST_F(FlowTest, SecondRunDeclinedKeepsTheRecordUntilANewDeliveryIsRecorded) {
  product().write(packed_);
  ASSERT_EQ(write_profile_string(profile_, "ORCHARD", "PKG.RUN", destination_.c_str()), 0);
  std::filesystem::create_directories(destination_);
  user_->answer_boxes("Orchard Notes was previously unpacked", MBID_NO);
  cancel_destination_dialog();

  EXPECT_EQ(run(), kExitCancelled);

  EXPECT_EQ(shown(kFlowMessages), (Ids{950, 935}));
  EXPECT_TRUE(path_exists(destination_));
  EXPECT_EQ(record(), destination_) << "declined and cancelled: the record stays";
  EXPECT_EQ(state_->previous_destination, "");

  const std::string other = root_ + "/other";
  new_run();
  user_->answer_boxes("Orchard Notes was previously unpacked", MBID_NO);
  choose(other);
  state_->no_execute = true;
  EXPECT_EQ(run(), kExitDone);
  EXPECT_EQ(shown(kFlowMessages), (Ids{950, 914, 907}));
  EXPECT_EQ(record(), destination_) << "/nx records nothing and keeps the earlier record";

  new_run();
  user_->answer_boxes("Orchard Notes was previously unpacked", MBID_NO);
  choose(other);
  EXPECT_EQ(run(), kExitDone);
  EXPECT_EQ(record(), other) << "a new recorded delivery replaces it";
  ASSERT_TRUE(wait_for_file(other + "/ran.txt"));

  new_run();
  user_->answer_boxes("Orchard Notes was previously unpacked", MBID_YES);
  EXPECT_EQ(run(), kExitDone);
  EXPECT_EQ(shown(kFlowMessages), (Ids{950, 951}));
  EXPECT_FALSE(path_exists(other + "/README.TXT"));
  EXPECT_FALSE(record().has_value()) << "the removal deletes it";
}

TEST_F(FlowTest, NoExecuteEndsRightAfterTheWorkersOwnMessage) {
  product().write(packed_);
  choose(destination_);
  state_->no_execute = true;

  EXPECT_EQ(run(), kExitDone);

  EXPECT_EQ(shown(kFlowMessages), (Ids{914, 907}));
  EXPECT_TRUE(path_exists(destination_ + "/README.TXT"));
  EXPECT_FALSE(record().has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(path_exists(destination_ + "/ran.txt"));
}

TEST_F(FlowTest, WithoutAProductRecordTheProductIsUnnamedAndNothingIsRemembered) {
  SectionWriter w;
  w.add_directory(".");
  w.add_member(stored_member(".\\README.TXT", std::string("read me\n")));
  w.write(packed_);
  choose(destination_);
  user_->answer_boxes("Temporary installation files", MBID_OK);

  EXPECT_EQ(run(), kExitDone);

  EXPECT_EQ(shown(kFlowMessages), (Ids{914, 907, 952}));
  EXPECT_NE(texts().back().find("\n\nUnnamed product\n\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(profile_.path));
}

TEST_F(FlowTest, AProductRunWithoutSectionsStillLooksForTheSetupProgram) {
  SectionWriter w;
  w.set_product("ORCHARD", "Orchard Notes");
  w.set_setup("SETUP.SH", "");
  w.write(packed_);
  choose(destination_);

  EXPECT_EQ(run(), kExitStartFailed);

  // 907 as after any unpacking; no reminder and no record; the missing
  // setup program is then reported.
  EXPECT_EQ(shown(kFlowMessages), (Ids{914, 907, 920}));
  EXPECT_FALSE(record().has_value());
}

TEST_F(FlowTest, WithoutASetupProgramTheReminderIsTheLastWord) {
  SectionWriter w;
  w.set_product("ORCHARD", "Orchard Notes");
  w.add_directory(".");
  w.add_member(stored_member(".\\README.TXT", std::string("read me\n")));
  w.write(packed_);
  choose(destination_);

  EXPECT_EQ(run(), kExitDone);

  EXPECT_EQ(shown(kFlowMessages), (Ids{914, 907, 952}));
  EXPECT_EQ(record(), destination_);
}

TEST_F(FlowTest, ASetupProgramThatIsMissingOrLeavesTheDestinationIsNotRun) {
  for (const char* name : {"MISSING.SH", "NOPE\\SETUP.SH", "..\\pkg.run", "/bin/true"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(destination_);
    SectionWriter w = product();
    w.set_setup(name, "");
    w.write(packed_);
    new_run();
    choose(destination_);
    user_->answer_boxes("Temporary installation files", MBID_OK);

    EXPECT_EQ(run(), kExitStartFailed);

    const int code = std::string(name).rfind("NOPE", 0) == 0 ? 3 : 2;
    EXPECT_EQ(texts().back(), "ERROR " + std::to_string(code) +
                                  ": Unpacking completed successfully, but unable to run application "
                                  "setup program in destination directory.");
    EXPECT_EQ(record(), destination_) << "the delivery itself succeeded";
    ASSERT_TRUE(write_profile_string(profile_, "ORCHARD", "PKG.RUN", nullptr) == 0);
  }
}

TEST_F(FlowTest, ACommandFileRunsUnderTheShellAndAFileThatCannotRunIsReported) {
  // Any case of ".cmd" runs under /bin/sh; a plain file without execute
  // permission is executed directly, which fails.
  SectionWriter w = product();
  w.add_member(stored_member(".\\DOCS\\INSTALL.CMD", std::string("pwd > ../ran.txt\n")));
  w.set_setup("DOCS\\INSTALL.CMD", "");
  w.write(packed_);
  choose(destination_);
  EXPECT_EQ(run(), kExitDone);
  ASSERT_TRUE(wait_for_file(destination_ + "/ran.txt"));
  EXPECT_EQ(file_text(destination_ + "/ran.txt"), destination_ + "/DOCS\n");

  std::filesystem::remove_all(destination_);
  ASSERT_EQ(write_profile_string(profile_, "ORCHARD", "PKG.RUN", nullptr), 0);
  w.set_setup("README.TXT", "");
  w.write(packed_);
  new_run();
  choose(destination_);
  EXPECT_EQ(run(), kExitStartFailed);
  EXPECT_EQ(texts().back(), "Could not start the setup program, rc=13 (Permission denied).\nFailing File: " +
                                destination_ + "/README.TXT");
}

TEST_F(FlowTest, ACorruptedPackedFileEndsWith912) {
  Bytes bytes = product().build();
  bytes[bytes.size() - 1] ^= 0xFF;
  std::ofstream(packed_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  EXPECT_EQ(run(), kExitPackedFileBad);

  EXPECT_EQ(texts(), std::vector<std::string>{
                         "ERROR 5106: The packed file is corrupted.  Unpacking has been stopped."});
  EXPECT_EQ(user_->find_dialog(DLG_DESTINATION), kNoWindow);
}

// The packed file is hashed on the worker: while it is, the main thread
// takes Ctrl-C and asks whether to quit, the validation holding still under
// the question. Yes stops it at its next chunk; No lets it finish, and the
// delivery goes on.
TEST_F(FlowTest, CtrlCDuringValidationAsksWhetherToQuit) {
  for (uint32_t answer : {MBID_YES, MBID_NO}) {
    SCOPED_TRACE(answer);
    new_run();
    SectionWriter w = product();
    w.trailer = Bytes(2'000'000, 0x5A);  // some thirty chunks to hash
    w.write(packed_);
    cancel_destination_dialog();
    user_->answer_boxes("Are you sure you wish to quit?", answer);
    bool interrupted = false;
    std::vector<std::string> bar;  // the validation bar's texts, as painted
    user_->on_paint = [&] {
      const PaintOp& op = user_->paint_log().back();
      if (query_window_id(op.window) != DLG_VALIDATION || op.kind != PaintOp::Kind::DrawText) return;
      bar.push_back(op.text);
      // The worker waits in this paint, its first percentage; the main
      // thread takes the key.
      if (!interrupted) interrupted = post_msg(state_->frame, WM_INTERRUPT, 0, 0);
    };

    const int status = run();

    ASSERT_TRUE(interrupted);
    ASSERT_FALSE(bar.empty());
    if (answer == MBID_YES) {
      EXPECT_EQ(status, kExitCancelled);
      EXPECT_EQ(shown(kFlowMessages), (Ids{953}));
      EXPECT_NE(bar.back(), "100 %") << "the validation stopped";
    } else {
      EXPECT_EQ(shown(kFlowMessages), (Ids{953, 935}));
      EXPECT_EQ(bar.back(), "100 %");
    }
  }
}

TEST_F(FlowTest, AnUnreadablePackedFileEndsWith911AndItsCode) {
  EXPECT_EQ(run(), kExitPackedFileBad);
  EXPECT_EQ(texts(), std::vector<std::string>{"ERROR 5005: Internal error.  Unpacking has been stopped."});
}

TEST_F(FlowTest, QuittingAsks953AndNoLeavesEverythingAsItWas) {
  product().write(packed_);
  user_->on_dialog(DLG_DESTINATION, [this](HeadlessRenderer& hands, Hwnd) {
    // F3 and stray commands do nothing; the menu opens the about box.
    EXPECT_TRUE(hands.press_key(state_->frame, "F3"));
    post_msg(state_->client, WM_COMMAND, 1234, 0);
    hands.choose_menu_item(state_->frame, CMD_ABOUT);
    post_msg(state_->client, WM_CLOSE, 0, 0);
  });
  user_->answer_boxes("Are you sure you wish to quit?", MBID_NO);
  bool about_shown = false;
  user_->add_step([&](HeadlessRenderer& hands) {
    if (hands.boxes().empty() || !hands.open_boxes().empty()) return false;
    about_shown = hands.find_dialog(DLG_ABOUT) != kNoWindow;
    return hands.press_button(hands.find_dialog(DLG_DESTINATION), DID_CANCEL);
  });

  EXPECT_EQ(run(), kExitCancelled);

  EXPECT_TRUE(about_shown);
  EXPECT_EQ(shown(kFlowMessages), (Ids{953, 935}));
  // The main window is painted cyan all over.
  const Rect whole = {0, 0, user_->desktop_size().cx, user_->desktop_size().cy};
  bool cyan = false;
  for (const PaintOp& op : user_->paint_log()) {
    cyan = cyan || (op.window == state_->client && op.colour == CLR_CYAN && op.rect == whole);
  }
  EXPECT_TRUE(cyan);
}

TEST_F(FlowTest, QuittingWithYesEndsTheProgram) {
  product().write(packed_);
  user_->on_dialog(DLG_DESTINATION, [this](HeadlessRenderer& hands, Hwnd) {
    hands.choose_system_menu_item(state_->frame, SC_CLOSE);
  });
  user_->answer_boxes("Are you sure you wish to quit?", MBID_YES);

  EXPECT_EQ(run(), kExitCancelled);

  EXPECT_EQ(shown(kFlowMessages), (Ids{953}));
}

}  // namespace
}  // namespace kavel::test
