// The program's start-up, main loop and shutdown: it prepares the facts the
// delivery works from (the packed file, the default destination, the saved
// current directory), starts the worker thread, creates the main window and
// runs the message loop in which the whole delivery happens. When the loop
// ends it closes the dialogs, stops the worker and puts the current
// directory back.
#pragma once

#include <string>

namespace kavel {

class Renderer;
struct DeliveryState;

// The full path of the running program file, which is the packed file; ""
// when it cannot be queried (the program reads its file through
// /proc/self/exe all the same).
std::string query_program_path();

// Where a first delivery offers to unpack: `home` joined with the packed
// file's name without its last extension (a name without a dot, or whose
// only dot leads it, is taken whole).
std::string default_destination(const std::string& home, const std::string& packed_file_path);

// Everything that must be ready before the main window is created: the
// program's class name and caption strings, the worker thread and the
// default destination. False when something is missing or the worker does
// not start.
bool init_application(DeliveryState& state);

// Runs one delivery on the calling thread, which becomes the main thread,
// with `renderer` (which must outlive the call) as its screen. `state` comes
// with its settings, the packed file path and the "/nx" option filled in.
// Returns the program's exit status (see ExitStatus).
int run_delivery(DeliveryState& state, Renderer* renderer);

}  // namespace kavel
