// The terminal through ncurses. See terminal_screen.h.
#define NCURSES_WIDECHAR 1
#include "ui/terminal/terminal_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/terminal/terminal_signals.h"

// term.h defines these as macros over the current terminal; we use neither.
#undef lines
#undef columns
#undef bell

namespace kavel {

namespace {

// A lone Escape is told from the start of a key's sequence after this long.
constexpr int kEscapeDelayMs = 25;
// Mouse reporting off, in the forms ncurses turns on for xterm-like terminals.
constexpr const char* kMouseOff = "\033[?1006l\033[?1000l";

std::string capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Our screen's last picture wiped, in the terminal's own colours. Leaving it
// on the alternate screen is not harmless: a terminal that was resized while
// it showed (tmux, for one) may carry lines of it over to the shell's screen
// when it switches back. Without an alternate screen it clears our dialogs
// away, and the shell's prompt starts at the top.
std::string blank_sequence() { return capability("sgr0") + capability("clear"); }

// What gives the terminal back when we cannot call ncurses: attributes off,
// cursor shown, keypad and mouse off, our screen blank, and the screen we
// found put back with its cursor where it was.
std::string restore_sequence(bool mouse) {
  std::string out = capability("sgr0") + capability("cnorm") + capability("rmkx");
  if (mouse) out += kMouseOff;
  return out + blank_sequence() + capability("rmcup");
}

void write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t written = ::write(fd, data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

bool is_strong(Colour colour) {
  return colour == CLR_BLUE || colour == CLR_BLACK || colour == CLR_RED || colour == CLR_GREEN ||
         colour == CLR_PINK;
}

}  // namespace

struct TerminalScreen::ScreenHandle {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  termios saved{};
};

std::unique_ptr<TerminalScreen> TerminalScreen::open(std::string* reason) {
  auto fail = [&](std::string why) {
    if (reason != nullptr) *reason = std::move(why);
    return nullptr;
  };
  const int in_fd = STDIN_FILENO;
  const int out_fd = STDOUT_FILENO;
  if (!isatty(in_fd)) return fail("standard input is not a terminal");
  if (!isatty(out_fd)) return fail("standard output is not a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return fail("TERM is not set");
  int error = 0;
  if (setupterm(term, out_fd, &error) != OK) {
    if (error == 0) return fail(std::string("no terminfo entry for TERM=") + term);
    if (error == -1) return fail("the terminfo database cannot be found");
    return fail(std::string("the terminal TERM=") + term + " cannot be used");
  }
  bool addressable = !capability("cup").empty();
  del_curterm(cur_term);
  if (!addressable) {
    return fail(std::string("the terminal TERM=") + term + " cannot place the cursor");
  }

  // The locale says whether the terminal takes UTF-8 (ncursesw needs it set).
  std::setlocale(LC_CTYPE, "");
  auto screen = std::unique_ptr<TerminalScreen>(new TerminalScreen);
  screen->handle_ = std::make_unique<ScreenHandle>();
  ScreenHandle& h = *screen->handle_;
  tcgetattr(in_fd, &h.saved);
  h.in = fdopen(dup(in_fd), "r");
  h.out = fdopen(dup(out_fd), "w");
  if (h.in == nullptr || h.out == nullptr) {
    if (h.in != nullptr) fclose(h.in);
    if (h.out != nullptr) fclose(h.out);
    return fail("the terminal cannot be opened");
  }
  set_escdelay(kEscapeDelayMs);
  h.screen = newterm(term, h.out, h.in);
  if (h.screen == nullptr) {
    fclose(h.in);
    fclose(h.out);
    return fail(std::string("the terminal TERM=") + term + " cannot be used");
  }
  set_term(h.screen);
  screen->input_fd_ = in_fd;
  screen->output_fd_ = out_fd;
  screen->open_ = true;
  const char* codeset = nl_langinfo(CODESET);
  screen->unicode_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  cbreak();  // Ctrl-C stays a signal, which reaches us through the self-pipe
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  if (has_colors() && start_color() == OK && COLORS >= 8) {
    screen->colour_ = true;
    screen->sixteen_colours_ = COLORS >= 16;
  }
  // Clicks where the terminal reports them; none is needed.
  bool mouse = mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr) != 0;
  mouseinterval(0);
  // xterm's Alt-Down, which terminfo does not name.
  screen->alt_down_key_ = KEY_MAX + 1;
  define_key("\033[1;3B", screen->alt_down_key_);
  getmaxyx(stdscr, screen->rows_, screen->cols_);

  install_terminal_signals(out_fd, h.saved, restore_sequence(mouse));
  std::atexit([] { restore_terminal_now(); });
  return screen;
}

TerminalScreen::~TerminalScreen() { close(); }

void TerminalScreen::close() {
  if (!open_) return;
  open_ = false;
  curs_set(1);
  fflush(handle_->out);
  write_all(output_fd_, blank_sequence());
  endwin();
  uninstall_terminal_signals();
  delscreen(handle_->screen);
  handle_->screen = nullptr;
  fclose(handle_->in);
  fclose(handle_->out);
  tcsetattr(input_fd_, TCSADRAIN, &handle_->saved);
}

int TerminalScreen::colour_pair(Colour fg, Colour bg) {
  auto curses_colour = [&](Colour colour) -> short {
    switch (colour) {
      case CLR_BLACK: return COLOR_BLACK;
      case CLR_BLUE: return COLOR_BLUE;
      case CLR_RED: return COLOR_RED;
      case CLR_PINK: return COLOR_MAGENTA;
      case CLR_GREEN: return COLOR_GREEN;
      case CLR_CYAN: return COLOR_CYAN;
      case CLR_YELLOW: return sixteen_colours_ ? COLOR_YELLOW + 8 : COLOR_YELLOW;
      case CLR_WHITE: return sixteen_colours_ ? COLOR_WHITE + 8 : COLOR_WHITE;
      case CLR_DARKGRAY: return sixteen_colours_ ? COLOR_BLACK + 8 : COLOR_BLACK;
      case CLR_PALEGRAY:
      case CLR_BACKGROUND: return COLOR_WHITE;
    }
    return COLOR_WHITE;
  };
  int key = static_cast<int>(fg) * 16 + static_cast<int>(bg);
  if (key < 0 || key >= 256) return 0;
  if (pairs_[key] == 0) {
    if (next_pair_ >= COLOR_PAIRS) return 0;
    init_pair(static_cast<short>(next_pair_), curses_colour(fg), curses_colour(bg));
    pairs_[key] = next_pair_++;
  }
  return pairs_[key];
}

unsigned TerminalScreen::attributes(const Cell& cell, int* pair) {
  unsigned attrs = A_NORMAL;
  if ((cell.attrs & ATTR_UNDERLINE) != 0) attrs |= A_UNDERLINE;
  if ((cell.attrs & ATTR_BOLD) != 0) attrs |= A_BOLD;
  *pair = 0;
  if (colour_) {
    *pair = colour_pair(cell.fg, cell.bg);
    // Eight colours have one white and one black: brighten white text on a
    // pale face, dim what is greyed out.
    if (!sixteen_colours_ && cell.fg == CLR_WHITE && cell.bg == CLR_PALEGRAY) attrs |= A_BOLD;
    if (!sixteen_colours_ && cell.role == CellRole::Disabled) attrs |= A_DIM;
    return attrs;
  }
  switch (cell.role) {
    case CellRole::TitleBar:
    case CellRole::MenuSelected:
    case CellRole::ButtonFocused:
    case CellRole::EntryFocused:
    case CellRole::ListCursor:
      return attrs | A_REVERSE;
    case CellRole::Entry:
      return attrs | A_UNDERLINE;
    case CellRole::Disabled:
      return attrs | A_DIM;
    case CellRole::Painted:
      return is_strong(cell.bg) ? attrs | A_REVERSE : attrs;
    default:
      return attrs;
  }
}

void TerminalScreen::show(const Scene& scene) {
  if (!open_) return;
  const CellGrid& grid = scene.grid;
  for (int r = 0; r < grid.rows() && r < rows_; ++r) {
    for (int c = 0; c < grid.cols() && c < cols_; ++c) {
      const Cell& cell = grid.at(r, c);
      if (cell.ch == 0) continue;  // the right half of a wide character
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
      if (!unicode_ && cell.ch >= 0x80) text[0] = L'?';
      int pair = 0;
      unsigned attrs = attributes(cell, &pair);
      cchar_t out;
      setcchar(&out, text, attrs, static_cast<short>(pair), nullptr);
      mvadd_wch(r, c, &out);
    }
  }
  if (scene.cursor_row >= 0 && scene.cursor_row < rows_ && scene.cursor_col < cols_) {
    curs_set(1);
    move(scene.cursor_row, scene.cursor_col);
  } else {
    curs_set(0);
    move(rows_ - 1, cols_ - 1);
  }
  refresh();
}

TerminalInput TerminalScreen::read() {
  TerminalInput input;
  if (!open_) return input;
  wint_t ch = 0;
  int got = get_wch(&ch);
  if (got == ERR) return input;
  input.kind = TerminalInput::Kind::Key;
  KeyEvent& key = input.key;
  if (got == OK) {
    switch (ch) {
      case L'\r':
      case L'\n': key.code = KeyCode::Enter; return input;
      case L'\t': key.code = KeyCode::Tab; return input;
      case 127:
      case 8: key.code = KeyCode::Backspace; return input;
      case 3: key.code = KeyCode::Interrupt; return input;
      case 27: {
        // Alt with a key arrives as Escape and the key together.
        wint_t next = 0;
        int more = get_wch(&next);
        if (more == OK && next >= 0x20 && next != 0x7F) {
          key = {KeyCode::AltChar, static_cast<char32_t>(next)};
        } else if (more == KEY_CODE_YES && next == KEY_DOWN) {
          key.code = KeyCode::AltDown;
        } else {
          // Not Alt with a key: what came after the Escape is read again.
          if (more == KEY_CODE_YES) ungetch(static_cast<int>(next));
          if (more == OK) unget_wch(next);
          key.code = KeyCode::Escape;
        }
        return input;
      }
      default:
        if (ch < 0x20) return input;  // other control characters: ignored
        key = {KeyCode::Char, static_cast<char32_t>(ch)};
        return input;
    }
  }
  // A function key.
  switch (static_cast<int>(ch)) {
    case KEY_ENTER: key.code = KeyCode::Enter; break;
    case KEY_BTAB: key.code = KeyCode::BackTab; break;
    case KEY_UP: key.code = KeyCode::Up; break;
    case KEY_DOWN: key.code = KeyCode::Down; break;
    case KEY_LEFT: key.code = KeyCode::Left; break;
    case KEY_RIGHT: key.code = KeyCode::Right; break;
    case KEY_HOME: key.code = KeyCode::Home; break;
    case KEY_END: key.code = KeyCode::End; break;
    case KEY_PPAGE: key.code = KeyCode::PageUp; break;
    case KEY_NPAGE: key.code = KeyCode::PageDown; break;
    case KEY_BACKSPACE: key.code = KeyCode::Backspace; break;
    case KEY_DC: key.code = KeyCode::Delete; break;
    case KEY_F(10): key.code = KeyCode::F10; break;
    case KEY_RESIZE: input.kind = TerminalInput::Kind::Resize; break;
    case KEY_MOUSE: {
      MEVENT event;
      if (getmouse(&event) == OK && (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0) {
        input.kind = TerminalInput::Kind::Click;
        input.row = event.y;
        input.col = event.x;
      } else {
        key.code = KeyCode::Other;
      }
      break;
    }
    default:
      if (static_cast<int>(ch) >= KEY_F(1) && static_cast<int>(ch) <= KEY_F(12)) {
        key = {KeyCode::Function, static_cast<char32_t>(ch - KEY_F0)};
        break;
      }
      key.code = static_cast<int>(ch) == alt_down_key_ ? KeyCode::AltDown : KeyCode::Other;
      break;
  }
  return input;
}

void TerminalScreen::follow_resize() {
  if (!open_) return;
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  getmaxyx(stdscr, rows_, cols_);
  clearok(curscr, TRUE);
}

void TerminalScreen::stop_and_resume() {
  if (!open_) return;
  fflush(handle_->out);
  write_all(output_fd_, blank_sequence());
  endwin();
  terminal_given_back();
  kill(getpid(), SIGSTOP);
  // Continued: refresh after endwin takes the terminal again.
  terminal_taken_again();
  follow_resize();
  refresh();
}

void TerminalScreen::bell() {
  if (open_) beep();
}

}  // namespace kavel
