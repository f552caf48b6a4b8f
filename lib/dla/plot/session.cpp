// PLplot sessions: a fresh stream per figure drawn in a child process into
// memory, aborts captured, the bytes checked before they reach the disk.
#include "dla/plot/session.hpp"

#include <fcntl.h>
#include <plplot.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "dla/file/file.hpp"
#include "dla/file/os_error.hpp"
#include "dla/file/unique_fd.hpp"

namespace dla::plot::detail {
namespace {

// PLplot reports recoverable errors through the abort handler (by default a
// line on stderr); the session collects the first instead.
std::string& abort_message() {
  static std::string message;
  return message;
}

void on_abort(PLCHAR_VECTOR message) {
  if (abort_message().empty()) abort_message() = message ? message : "PLplot failed";
}

bool device_installed(const char* name) {
  // Far more entries than any PLplot build has drivers.
  std::array<PLCHAR_VECTOR, 128> menu{}, names{};
  int count = static_cast<int>(names.size());
  PLCHAR_VECTOR* menu_p = menu.data();
  PLCHAR_VECTOR* names_p = names.data();
  plgDevs(&menu_p, &names_p, &count);
  for (int i = 0; i < count; ++i) {
    if (names[i] && std::strcmp(names[i], name) == 0) return true;
  }
  return false;
}

constexpr std::array<std::array<int, 3>, 8> kSeries = {{
    {31, 119, 180},   // blue
    {214, 39, 40},    // red
    {44, 160, 44},    // green
    {148, 103, 189},  // purple
    {255, 127, 14},   // orange
    {140, 86, 75},    // brown
    {23, 190, 207},   // cyan
    {127, 127, 127},  // grey
}};

PLINT stream_before = 0;

dla::expected<void> begin_stream(format f, const std::string& path, int width, int height) {
  // Without its driver PLplot would ask for a device on standard input.
  const char* device = f == format::png ? "pngcairo" : "svg";
  if (!device_installed(device))
    return dla::unexpected(dla::error(std::string("PLplot has no '") + device +
                                      "' device (Debian: plplot-driver-cairo)"));
  abort_message().clear();
  plsabort(on_abort);
  plgstrm(&stream_before);
  PLINT stream = 0;
  plmkstrm(&stream);
  plsdev(device);
  // PLplot ends the process when it cannot open its output file; the memory
  // file is already open and writable, so it opens.
  plsfnam(path.c_str());
  plspage(0, 0, width, height, 0, 0);
  plscmap0n(first_series + series_count);
  plscolbg(255, 255, 255);
  plscol0(ink, 0, 0, 0);
  plscol0(points, 31, 119, 180);
  plscol0(fit, 214, 39, 40);
  plscol0(shade, 222, 231, 244);
  plscol0(guide, 110, 110, 110);
  for (int i = 0; i < series_count; ++i)
    plscol0(first_series + i, kSeries[i % kSeries.size()][0], kSeries[i % kSeries.size()][1],
            kSeries[i % kSeries.size()][2]);
  plinit();
  plsfont(PL_FCI_SANS, PL_FCI_UPRIGHT, PL_FCI_MEDIUM);
  pladv(0);
  return {};
}

dla::expected<void> end_stream() {
  plend1();
  plsstrm(stream_before);
  if (!abort_message().empty())
    return dla::unexpected(dla::error("PLplot could not draw the figure: " + abort_message()));
  return {};
}

// Marks the child's own report among whatever the libraries printed.
constexpr std::string_view kOwnWords = "\x1e";

// Writes all of `text` to `fd`, as far as it goes: the child's last words.
void say(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the child said on its standard error, as one line: PLplot, GLib and
// fontconfig print their complaints over several.
std::string one_line(std::string_view said) {
  std::string line;
  std::size_t at = 0;
  while (at < said.size()) {
    std::size_t eol = said.find('\n', at);
    if (eol == std::string_view::npos) eol = said.size();
    std::string_view part = said.substr(at, eol - at);
    while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.remove_suffix(1);
    if (!part.empty()) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    at = eol + 1;
  }
  constexpr std::size_t kLongest = 400;
  if (line.size() > kLongest) line = line.substr(0, kLongest) + "...";
  return line;
}

// The child's side: draws into the memory file `memory` and reports a
// failure on `report` (its standard error by then). Never returns.
[[noreturn]] void draw_in_child(format f, int memory, int width, int height,
                                void (*body)(const void*), const void* context) {
  // A file-size limit makes the write fail (and be found incomplete) rather
  // than end the child by a signal the parent would have to explain.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::string path = "/proc/self/fd/" + std::to_string(memory);
  // PLplot opens its driver list, a temporary file and the output: without
  // descriptors to spare it would only report that no driver is installed.
  int spare[5];
  for (int& fd : spare) fd = ::dup(memory);
  for (int fd : spare) {
    if (fd < 0) {
      say(2, std::string(kOwnWords) +
                 "cannot draw the figure: " + dla::file::OsError{EMFILE}.text() + "\n");
      ::_exit(1);
    }
  }
  for (int fd : spare) ::close(fd);
  if (auto ok = begin_stream(f, path, width, height); !ok) {
    say(2, std::string(kOwnWords) + ok.error().message + "\n");
    ::_exit(1);
  }
  body(context);
  if (auto ok = end_stream(); !ok) {
    say(2, std::string(kOwnWords) + ok.error().message + "\n");
    ::_exit(1);
  }
  ::_exit(0);
}

dla::unexpected<dla::error> cannot_draw(const std::string& why, int code = 0) {
  return dla::unexpected(dla::error("cannot draw the figure: " + why, code));
}

dla::unexpected<dla::error> os_failure(int code) {
  return cannot_draw(dla::file::OsError{code}.text(), code);
}

}  // namespace

bool looks_whole(format f, std::string_view bytes) {
  if (f == format::png) {
    // The IEND chunk: zero length, its type, its fixed CRC.
    static constexpr char iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', '\xAE', 'B', '`', '\x82'};
    return bytes.size() >= 8 + sizeof iend && bytes.substr(0, 4) == "\x89PNG" &&
           bytes.substr(bytes.size() - sizeof iend) == std::string_view(iend, sizeof iend);
  }
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' ')) bytes.remove_suffix(1);
  return bytes.size() >= 6 && bytes.ends_with("</svg>");
}

dla::expected<void> draw(format f, const std::filesystem::path& out, int width, int height,
                         void (*body)(const void*), const void* context) {
  const auto memory = dla::file::unique_fd::adopt(::memfd_create("dla-figure", MFD_CLOEXEC));
  if (!memory) return os_failure(errno);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return os_failure(errno);
  const auto said_by_child = dla::file::unique_fd::adopt(ends[0]);
  auto child_end = dla::file::unique_fd::adopt(ends[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return os_failure(errno);
  if (pid == 0) {
    // Whatever PLplot and the libraries under it print reaches the parent.
    ::dup2(child_end.get(), 2);
    ::close(said_by_child.get());
    ::close(child_end.get());
    // Nothing of the parent's stays open here but the memory file: a folder
    // lock or a pipe held by the child would outlive a parent killed
    // meanwhile.
    if (memory.get() > 3) ::close_range(3, static_cast<unsigned>(memory.get()) - 1, 0);
    ::close_range(static_cast<unsigned>(memory.get()) + 1, ~0U, 0);
    draw_in_child(f, memory.get(), width, height, body, context);
  }
  child_end = dla::file::unique_fd();

  std::string said;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(said_by_child.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return os_failure(errno);
  }
  // The child's own report, when it made one, says it all; otherwise what
  // the libraries printed tells what went wrong.
  if (const std::size_t own = said.rfind(kOwnWords); own != std::string::npos) {
    if (WIFEXITED(raw) && WEXITSTATUS(raw) != 0)
      return dla::unexpected(dla::error(one_line(std::string_view(said).substr(own + 1))));
  }
  const std::string words = one_line(said);
  if (WIFSIGNALED(raw)) {
    const int sig = WTERMSIG(raw);
    std::string why = "the drawing process was ended by signal " + std::to_string(sig);
    if (const char* name = ::sigabbrev_np(sig)) why += std::string(" (SIG") + name + ")";
    if (!words.empty()) why += ": " + words;
    return cannot_draw(why);
  }
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
    if (words.empty())
      return cannot_draw("the drawing process exited with status " +
                         std::to_string(WEXITSTATUS(raw)));
    return dla::unexpected(dla::error(words));
  }

  struct stat st {};
  if (::fstat(memory.get(), &st) != 0) return os_failure(errno);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        ::pread(memory.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (!looks_whole(f, bytes)) {
    std::string why = "the drawing library wrote an incomplete file";
    if (!words.empty()) why += ": " + words;
    return cannot_draw(why);
  }
  return dla::file::write_whole_file(out, bytes);
}

page_size page() {
  PLFLT x0 = 0, x1 = 0, y0 = 0, y1 = 0, def = 0, ht = 0;
  plgspa(&x0, &x1, &y0, &y1);
  plgchr(&def, &ht);
  return {x1 - x0, y1 - y0, ht};
}

page_size text_height(double fraction) {
  plschr(fraction * page().height, 1.0);
  return page();
}

std::size_t glyphs(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool subscript = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_' && i + 1 < s.size() && s[i + 1] == '{' && !subscript) {
      out += "#d";
      subscript = true;
      ++i;
      continue;
    }
    if (c == '}' && subscript) {
      out += "#u";
      subscript = false;
      continue;
    }
    out += c;
    if (c == '#') out += '#';
  }
  if (subscript) out += "#u";
  return out;
}

}  // namespace dla::plot::detail
