// Keyboard and line input. On a terminal the keys come decoded from ncurses; otherwise standard
// input is read byte by byte (or, in tests, a script string), and every read is preceded by a
// frame of the screen. End of input ends the run, for a key as for a line, naming the question
// that was waiting. Every answer read goes to the record of the run, when there is one.
#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "formats/formats.h"
#include "platform/backend.h"

namespace con {
namespace {

std::string script;
size_t script_pos = 0;
unsigned char buffer[4096];
ssize_t buffer_len = 0, buffer_pos = 0;
int pending_second_code = -1;
std::string typed_ahead;  // a line given before the run, read by the first line read
size_t ahead_pos = 0;

int byte_typed_ahead() {
  return ahead_pos < typed_ahead.size() ? static_cast<unsigned char>(typed_ahead[ahead_pos++]) : -1;
}
bool ahead_left() { return ahead_pos < typed_ahead.size(); }

// Marks the time spent waiting, so that an interrupt ends the run through the cleanup.
struct Wait {
  Wait() {
    detail::begin_wait();
    if (detail::interrupted()) throw RunEnd{130};
  }
  ~Wait() { detail::end_wait(); }
};

int byte_from_stdin() {
  while (buffer_pos == buffer_len) {
    struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&pfd, 1, 200);
    if (detail::interrupted()) throw RunEnd{130};
    if (ready <= 0) continue;
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    buffer_len = got;
    buffer_pos = 0;
  }
  return buffer[buffer_pos++];
}

// One key in the console convention, from whichever source the console has.
int raw_key() {
  if (detail::mode == detail::Mode::terminal) return detail::terminal->key();
  int c = detail::byte_from_input();
  if (c < 0) throw RunEnd{1, detail::question_of_key()};
  if (c == '\n' || c == '\r') return 13;
  return c;
}

// One line of bytes from `next` (-1 at the end of its input) with echo at the cursor; false
// when there was nothing at all.
bool read_bytes(std::string& line, int& echoed, int (*next)()) {
  int c;
  bool any = false;
  while ((c = next()) >= 0) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    line += static_cast<char>(c);
    // Echo what was typed, as a terminal would, without running past the right edge.
    if (c >= 32 && c < 127 && cursor_col() < columns) {
      char text[2] = {static_cast<char>(c), 0};
      cputs(text);
      ++echoed;
    }
  }
  return any;
}

// One line of input with echo at the cursor; false at end of input with nothing typed.
bool read_line(std::string& line, int& echoed) {
  line.clear();
  echoed = 0;
  if (ahead_left()) return read_bytes(line, echoed, byte_typed_ahead);
  if (detail::mode == detail::Mode::terminal) {
    for (;;) {
      int key = detail::terminal->key();
      if (key == 13) return true;
      if (key == 8) {
        if (line.empty()) continue;
        line.pop_back();
        gotoxy(cursor_col() - 1, cursor_row());
        cputs(" ");
        gotoxy(cursor_col() - 1, cursor_row());
        --echoed;
      } else if (key >= 32 && key < 127 && cursor_col() < columns) {
        line += static_cast<char>(key);
        char text[2] = {static_cast<char>(key), 0};
        cputs(text);
        ++echoed;
      }
      detail::terminal->present();
    }
  }
  return read_bytes(line, echoed, detail::byte_from_input);
}

// Reads lines until one holds a token, and returns that token with the echoed width.
std::string read_token(int& start_col, int& start_row, int& echoed) {
  start_col = cursor_col();
  start_row = cursor_row();
  for (;;) {
    snapshot();
    present();
    std::string line;
    Wait wait;
    if (!read_line(line, echoed)) throw RunEnd{1, detail::question_of_line()};
    detail::record_line(line);
    size_t b = line.find_first_not_of(" \t\v\f");
    if (b != std::string::npos) {
      size_t e = line.find_first_of(" \t\v\f", b);
      return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    gotoxy(start_col, start_row);
  }
}

// Blanks the echo of a refused value and puts the cursor back at the start of the field.
void blank_field(int start_col, int start_row, int echoed) {
  gotoxy(start_col, start_row);
  cputs(std::string(static_cast<size_t>(echoed), ' '));
  gotoxy(start_col, start_row);
}

template <typename T, typename Parse>
T read_number(Parse parse) {
  for (;;) {
    int col, row, echoed;
    std::string token = read_token(col, row, echoed);
    if (std::optional<T> value = parse(token)) return *value;
    blank_field(col, row, echoed);
  }
}

}  // namespace

namespace detail {

int byte_from_input() {
  if (mode == Mode::script) return script_pos < script.size() ? static_cast<unsigned char>(script[script_pos++]) : -1;
  return byte_from_stdin();
}

void reset_input() {
  buffer_len = buffer_pos = 0;
  pending_second_code = -1;
}

void script_input(std::string input) {
  reset_input();
  script = std::move(input);
  script_pos = 0;
  typed_ahead.clear();
  ahead_pos = 0;
}

}  // namespace detail

void type_ahead(const std::string& line) {
  typed_ahead += line;
  typed_ahead += '\n';
}

int getch() {
  if (pending_second_code >= 0) {
    int code = pending_second_code;
    pending_second_code = -1;
    return code;
  }
  snapshot();
  present();
  Wait wait;
  int key = raw_key();
  detail::record_key(key);
  if (key >= 0x100) {
    pending_second_code = key & 0xFF;
    return 0;
  }
  return key;
}

std::string read_word() {
  int col, row, echoed;
  return read_token(col, row, echoed);
}

std::int16_t read_int() {
  return read_number<std::int16_t>([](const std::string& token) -> std::optional<std::int16_t> {
    const std::optional<long> v = geofit::whole_number(token);
    if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  });
}

long double read_real() {
  return read_number<long double>([](const std::string& token) { return geofit::real_number(token); });
}

}  // namespace con
