// The ids of the string table, by name. Every text the program shows is
// addressed by one of these; a message box carries its id to the renderer
// (MessageBoxView::message_id), so that what a question means never depends
// on its wording.
#pragma once

#include <cstdint>

namespace kavel {

enum StringId : uint32_t {
  STR_CLASS_NAME = 900,
  STR_CAPTION = 901,                  // the program's title and every box's caption
  STR_OK = 902,
  STR_CANCEL = 903,
  STR_UNPACKED = 907,                 // the product files were unpacked
  STR_INTERNAL_ERROR = 911,           // %s: the result code
  STR_CORRUPTED = 912,
  STR_CREATE_DIRECTORY = 914,         // %s: the destination
  STR_CANNOT_CREATE = 915,            // %s: the destination
  STR_UNPACK_FAILED = 916,            // %s: the result code; remove what was unpacked?
  STR_SETUP_NOT_RUN = 920,            // %d: the result code
  STR_INITIALIZATION_FAILED = 928,
  STR_MAIN_WINDOW_FAILED = 929,
  STR_EXIT_LIST_FAILED = 930,
  STR_OBJECT_CLASS = 931,
  STR_DESTINATION_TITLE = 933,
  STR_DESTINATION_INSTRUCTIONS = 934,
  STR_NOT_UNPACKED = 935,             // %s: the product
  STR_IDLE = 936,
  STR_UNPACKING = 937,
  STR_REMOVING = 938,
  STR_CANCELING = 939,
  STR_CANCEL_QUESTION = 940,
  STR_CANNOT_RESUME = 941,
  STR_ALREADY_EXISTS = 942,           // %s: the destination; overwrite?
  STR_NOT_VALID = 943,                // %s: what was typed
  STR_LOW_SPACE = 944,
  STR_PLEASE_WAIT = 948,              // %s: the packed file
  STR_REMOVE_EARLIER = 950,           // %s: the product, %s: where it went
  STR_REMOVED = 951,
  STR_REMINDER = 952,                 // %s: the destination, %s: the product
  STR_QUIT_QUESTION = 953,
  STR_SPACE_AVAILABLE = 3005,
  STR_SPACE_REQUIRED = 3006,
  STR_PROGRESS_TITLE = 4000,
  STR_STATUS = 4001,
  STR_PROGRESS = 4002,
  STR_ELAPSED_TIME = 4003,
  STR_PERCENT = 4004,
  STR_FILES = 4005,
  STR_SOURCE = 4006,
  STR_TARGET = 4007,
  STR_PRESS_CANCEL = 4008,
  STR_CHOOSER_TITLE = 5000,
  STR_CHOOSER_HELP = 5001,
  STR_ABOUT_TITLE = 6000,
  STR_ABOUT_TEXT = 6001,
  STR_VERSION = 6002,
  STR_PRODUCT = 6003,
};

// Messages the program composes itself rather than from the string table;
// their ids are for MessageBoxView alone.
enum ComposedMessageId : uint32_t {
  MSG_NOT_RECORDED = 10001,       // unpacked, but the destination could not be recorded
  MSG_KEPT_FILES = 10002,         // a removal kept files that changed since they were unpacked
  MSG_CANNOT_REMOVE = 10003,      // the recorded destination is not one a removal may touch
  MSG_SETUP_NOT_STARTED = 10004,  // the setup program could not be started
  MSG_SETUP_FAILED = 10005,       // the setup program ran and failed
};

}  // namespace kavel
