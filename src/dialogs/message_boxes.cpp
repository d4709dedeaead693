// The message box operations. See message_boxes.h.
//
// The placeholders are filled by our own small formatter rather than printf:
// a table string whose placeholders do not match what its caller passes
// (a %d where a text is given, one %s too many) then shows an empty field
// instead of reading memory that is not there.
#include "dialogs/message_boxes.h"

#include "platform/alarm.h"
#include "platform/msgbox.h"
#include "resources/string_ids.h"
#include "resources/strings.h"

namespace kavel {

namespace {
// A loaded string is at most 299 characters, the caption at most 49.
constexpr size_t kStringBuffer = 300;
constexpr size_t kCaptionBuffer = 50;

std::string load_text(uint32_t id) {
  char buffer[kStringBuffer];
  load_string(id, buffer, sizeof buffer);
  return buffer;
}

uint32_t show_formatted(Hwnd owner, uint32_t id, const FormatArguments& arguments, uint32_t style) {
  return show_message(owner, format_table_string(load_text(id), arguments), style, id);
}

}  // namespace

std::string format_table_string(std::string_view format, const FormatArguments& arguments) {
  std::string out;
  size_t next_text = 0;
  bool number_used = false;
  for (size_t i = 0; i < format.size() && out.size() < kFormattedTextLimit; ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const char kind = format[i + 1];
    if (kind == 's') {
      const char* text = next_text < 2 ? arguments.texts[next_text] : nullptr;
      ++next_text;
      if (text != nullptr) out += text;
      ++i;
    } else if (kind == 'd') {
      if (arguments.has_number && !number_used) out += std::to_string(arguments.number);
      number_used = true;
      ++i;
    } else if (kind == '%') {
      out += '%';
      ++i;
    } else {
      out += c;
    }
  }
  if (out.size() > kFormattedTextLimit) out.resize(kFormattedTextLimit);
  return out;
}

uint32_t show_message(Hwnd owner, std::string_view text, uint32_t style, uint32_t message_id) {
  char caption[kCaptionBuffer];
  load_string(STR_CAPTION, caption, sizeof caption);
  return message_box(HWND_DESKTOP, owner, text, caption, kMessageBoxId, style | MB_MOVEABLE, message_id);
}

uint32_t show_string(Hwnd owner, uint32_t id, uint32_t style) {
  return show_message(owner, load_text(id), style, id);
}

uint32_t show_string_s(Hwnd owner, uint32_t id, const char* text, uint32_t style) {
  FormatArguments arguments;
  arguments.texts[0] = text;
  return show_formatted(owner, id, arguments, style);
}

uint32_t show_string_ss(Hwnd owner, uint32_t id, const char* first, const char* second,
                        uint32_t style) {
  FormatArguments arguments;
  arguments.texts[0] = first;
  arguments.texts[1] = second;
  return show_formatted(owner, id, arguments, style);
}

uint32_t show_string_d(Hwnd owner, uint32_t id, int32_t number, uint32_t style) {
  FormatArguments arguments;
  arguments.number = number;
  arguments.has_number = true;
  return show_formatted(owner, id, arguments, style);
}

uint32_t show_alert(Hwnd owner, uint32_t id, uint32_t style, bool sound) {
  char text[kStringBuffer];
  if (load_string(id, text, sizeof text) == 0) {
    alarm(HWND_DESKTOP, WA_ERROR);
    return MBID_ERROR;
  }
  if (sound) alarm(HWND_DESKTOP, WA_ERROR);
  // No caption of our own: the box gets the system's default one.
  return message_box(HWND_DESKTOP, owner, text, nullptr, kAlertBoxId, style, id);
}

}  // namespace kavel
