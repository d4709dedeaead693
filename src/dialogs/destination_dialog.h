// The destination dialog: where the product is to be unpacked. It shows the
// request's instructions, a path field with a Browse button, the space the
// product needs and the drive list of places with their free space. On OK
// it turns what was typed into a full path (dialogs/destination_path.h),
// warns when the place seems too small, has the user confirm an existing
// directory or create a missing one, and posts the request's reply command
// to its owner with 1; on Cancel with 0. Everything that differs from one
// use to another comes in its DestinationRequest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "container/result_code.h"
#include "dialogs/drive_list.h"
#include "platform/message.h"
#include "resources/dialog_templates.h"

namespace kavel {

// What the destination dialog shows and which command it posts when it
// ends. The flow fills it before it opens the dialog.
struct DestinationRequest {
  std::string title;          // window title of the dialog
  std::string instructions;   // text of control 301
  std::string initial_path;   // the directory first offered
  uint64_t required_size = 0; // bytes the product needs, when space_needed is empty
  // The bytes the product needs on a file system with blocks of the given
  // size (the product's files rounded to those blocks, with the margin).
  std::function<uint64_t(uint64_t block_size)> space_needed;
  uint32_t reply_command = 0; // posted to the owner: mp2 1 for OK, 0 for Cancel
};

// What the destination dialog reads and what it may change. The pointers
// may be null; what they point at must outlive the dialog.
struct DestinationDialogContext {
  Hwnd owner = kNoWindow;  // the main window: gets the reply command
  DestinationRequest request;
  // The places the drive list offers, the home directory and how free
  // space is measured.
  PlaceSource places;
  // The directory last accepted (written before the space and existence
  // questions, so it holds what the user asked for even when declined).
  std::string* accepted_path = nullptr;
  // The directories made for the accepted path, outermost first.
  std::vector<std::string>* created_directories = nullptr;
  // Holds the dialog while it is open, kNoWindow once it has closed.
  Hwnd* open_dialog = nullptr;
};

// Opens the dialog, modeless and owned by the context's owner. Main thread.
// Returns the dialog, or kNoWindow when it could not be made.
Hwnd open_destination_dialog(DestinationDialogContext context);

// Has the user confirm `path` as the destination: a path where something
// exists already (directory or not) must be confirmed for overwriting
// (STR_ALREADY_EXISTS); a missing one is created, with every missing directory above it,
// after the user agreed (STR_CREATE_DIRECTORY); the directories made are added to `created`
// (when given), outermost first. Returns 5000 when confirmed or created,
// 5104 when it could not be created (the user has seen STR_CANNOT_CREATE with the
// system's reason, and nothing made stays), 5109 when the user declined.
// Boxes are owned by `owner`.
ResultCode confirm_destination(Hwnd owner, const std::string& path, std::vector<std::string>* created = nullptr);

}  // namespace kavel
