// The delivery flow: the steps of one delivery, each a WM_COMMAND posted to
// the main window's client and handled here on the main thread. A step runs
// to completion and then posts the next command, opens a modeless dialog
// that posts it when it closes, or hands work to the worker thread, whose
// end the progress dialog turns into the next command. Apart from modal
// message boxes no step waits for the user or for the worker. Every path
// ends by posting WM_QUIT, after recording how the delivery ended.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message.h"

namespace kavel {

struct DeliveryState;

enum : uint16_t {
  CMD_START_DELIVERY = 1000,     // validate the packed file and read its product record
  CMD_PACKED_FILE_CHECKED = 1001, // the worker validated it: mp2 the result code
  CMD_CHOOSE_DESTINATION = 1002, // offer to remove an earlier delivery, or ask where to unpack
  CMD_DESTINATION_CHOSEN = 1003, // mp2 1: OK, 0: Cancel
  CMD_UNPACK_DONE = 1004,        // mp2 1: the product was unpacked, 0: it was not
  CMD_REMOVAL_DONE = 1007,       // a removal ended, or a confirmed cancel's rollback
  CMD_REMOVE_PREVIOUS = 1009,    // remove the files of an earlier delivery
  CMD_SIGNAL_RECEIVED = 1011,    // mp2: a signal that cancels the delivery (delivery_signals.h)
};

// The main window's timer that answers the questions still open after a
// signal, the way that ends the delivery soonest.
constexpr uint16_t kSignalTimer = 2;
constexpr uint32_t kSignalTimerMs = 50;

// Answers every open message box with Yes, else OK: after a signal nobody
// may be left to answer, and Yes is what each question open during an
// unpacking needs to end it (cancel, remove what was written).
void answer_open_boxes_after_signal();

// Runs the step of `command` with the command's second parameter. Any other
// command number is ignored.
void run_flow_command(DeliveryState& state, uint16_t command, MParam mp2);

// Ends the delivery: records `exit_status` and posts WM_QUIT to the main
// window. Nothing may follow in the step that calls it.
void end_delivery(DeliveryState& state, int exit_status);

// The key of a destination record: the packed file's name (the text after
// its last "/"), upper-cased.
std::string destination_record_key(const std::string& packed_file_path);

// Bytes the destination must offer for a product run of `run_size` bytes
// when what its files take unpacked cannot be read: run_size x 120 / 100,
// computed without overflow.
uint64_t required_destination_size(uint32_t run_size);

}  // namespace kavel
