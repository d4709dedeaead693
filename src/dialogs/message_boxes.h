// The message box operations: every question and notice of the program
// reaches the user through these. Each loads its text from the string table,
// fills in its arguments and shows a modal box with the program's caption
// (STR_CAPTION); show_alert is the bare box for moments without a main window.
// They may be called from the main thread and from the worker thread, keep
// no state, and return the button pressed (MBID_*), or MBID_ERROR (0xFFFF)
// when no box could be shown. A missing string shows an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message.h"

namespace kavel {

// The window id every box made by show_message has.
constexpr uint16_t kMessageBoxId = 51;
// The window id of a box made by show_alert.
constexpr uint16_t kAlertBoxId = 550;

// Formatted texts are cut to this many characters, so no argument, however
// long, can make a text overrun its buffer.
constexpr size_t kFormattedTextLimit = 399;

// Shows `text` with the program's caption, the style with MB_MOVEABLE added.
// `message_id` says which of the program's messages the text is (0: none);
// every box made here carries its id to the renderer and to unattended runs.
uint32_t show_message(Hwnd owner, std::string_view text, uint32_t style, uint32_t message_id = 0);

// Shows string `id` as it stands.
uint32_t show_string(Hwnd owner, uint32_t id, uint32_t style);

// Shows string `id` with its %s replaced by `text` (null reads as empty).
uint32_t show_string_s(Hwnd owner, uint32_t id, const char* text, uint32_t style);

// Shows string `id` with its two %s replaced by `first` and `second`.
uint32_t show_string_ss(Hwnd owner, uint32_t id, const char* first, const char* second,
                        uint32_t style);

// Shows string `id` with its %d replaced by `number` in decimal.
uint32_t show_string_d(Hwnd owner, uint32_t id, int32_t number, uint32_t style);

// Shows string `id` without a caption of its own, the style as given,
// sounding the error alarm first when `alarm` is set. A missing string
// sounds the alarm and shows nothing (MBID_ERROR).
uint32_t show_alert(Hwnd owner, uint32_t id, uint32_t style, bool alarm);

// Fills the placeholders of a table string: each %s takes the next text,
// each %d the next number, %% is a percent sign; a placeholder without an
// argument becomes empty and any other % stays as it is. The result is cut
// to kFormattedTextLimit characters.
struct FormatArguments {
  const char* texts[2] = {nullptr, nullptr};
  int32_t number = 0;
  bool has_number = false;
};
std::string format_table_string(std::string_view format, const FormatArguments& arguments);

}  // namespace kavel
