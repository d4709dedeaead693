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

#include "platform/msgbox.h"

namespace kavel {

class HeadlessRenderer;
struct DeliveryState;

struct UnattendedRun {
  bool remove = false;        // --remove
  std::string target;         // --target DIR, made absolute
  bool quiet = false;         // only errors are printed
  std::FILE* messages = stderr;
};

// The button the unattended user presses on `box`.
uint32_t unattended_answer(const UnattendedRun& run, const MessageBoxView& box);

// Whether `text` is string `id` with its placeholders filled in somehow.
bool is_message(const std::string& text, uint32_t id);

// Scripts `user` to act for the user of `run` in `state`'s delivery. Both
// must outlive the delivery.
void script_unattended_user(HeadlessRenderer& user, DeliveryState& state, const UnattendedRun& run);

// `path` as an absolute path: a relative one is taken from the current
// directory, as users of a command line expect.
std::string absolute_target(const std::string& path);

}  // namespace kavel
