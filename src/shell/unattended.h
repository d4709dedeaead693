// Unattended runs: `--target DIR` and `--remove` run the very same delivery
// with the headless renderer acting as the user, and print every message the
// user would have seen to standard error. With --target the destination
// dialog gets DIR and OK; creating the directory, overwriting in an existing
// one and the low-space warning are confirmed; the offer to remove an
// earlier delivery is declined; after a failure the files are removed; every
// other notice is acknowledged. With --remove the offer to remove an earlier
// delivery is accepted. Nothing is ever left waiting for an answer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/msgbox.h"

namespace kavel {

class HeadlessRenderer;
struct DeliveryState;

struct UnattendedRun {
  bool remove = false;        // --remove
  std::string target;         // --target DIR, made absolute
  // --quiet: only what tells of a problem is printed while the run goes
  // well; a run that ends with a non-zero status prints every message.
  bool quiet = false;
  std::FILE* messages = stderr;
  // A quiet run's lines, held back until it knows how the run ends, each
  // with whether it tells of a problem.
  std::vector<std::pair<std::string, bool>> held_back;
};

// The button the unattended user presses on `box`, chosen by its message id.
uint32_t unattended_answer(const UnattendedRun& run, const MessageBoxView& box);

// Scripts `user` to act for the user of `run` in `state`'s delivery. All
// three must outlive the delivery. The delivery's own notices (the
// settings' `notice`) are printed like the boxes.
void script_unattended_user(HeadlessRenderer& user, DeliveryState& state, UnattendedRun& run);

// Prints one line of the run: at once, or, when the run is quiet, at its
// end (see end_unattended_run).
void print_unattended_line(UnattendedRun& run, const std::string& text, bool problem);

// The run has ended with `exit_status`: a quiet run prints the lines it held
// back, every one when it failed, so that no message of a failed run goes
// unseen, else those that tell of a problem.
void end_unattended_run(UnattendedRun& run, int exit_status);

// `path` as an absolute path: a relative one is taken from the current
// directory, as users of a command line expect.
std::string absolute_target(const std::string& path);

}  // namespace kavel
