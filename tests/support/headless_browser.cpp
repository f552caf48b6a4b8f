// The DevTools pipe: start, attach, commands with ids, events, shutdown.
#include "headless_browser.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace testsupport {
namespace json = boost::json;

namespace {

// Collects 6 bits per character and emits a byte whenever 8 or more are held. For "TWFu", T is 19
// and W is 22, so bits is 19 * 64 + 22 = 1238 with 12 held; 1238 >> 4 is 77, 'M', and 4 bits wait
// for the next character. The whole text gives "Man".
std::string decode_base64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int v = value(c);
    // Skips '=' padding and line breaks. The bits left over at the end, 4 of them for "TQ==", are
    // never emitted.
    if (v < 0) continue;
    // Bits already emitted are not cleared: they move up and out of the unsigned value, and the
    // mask with 255 below hides them.
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>(bits >> held & 255);
    }
  }
  return out;
}

// Gives a string's characters without JSON quotes or escapes, and other values as JSON text, so a
// number 3 becomes "3".
std::string text_of(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  return json::serialize(v);
}

}  // namespace

std::optional<std::string> find_chromium() {
  // A non-empty DLA_CHROMIUM settles the matter: if it is not executable the result is nullopt,
  // with no fallback to PATH. An empty one counts as unset.
  if (const char* named = std::getenv("DLA_CHROMIUM"); named && *named) {
    if (::access(named, X_OK) == 0) return std::string(named);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The name is the outer loop, so `chromium` in the last directory of PATH wins over
  // `chromium-browser` in the first.
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::size_t start = 0;
    // The test is <= so that an empty last entry is tried too: for "/a:" the second round has
    // start 3, equal to the size, and an empty dir. The next start is 4, which ends the loop.
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string dir = dirs.substr(start, end - start);
      // An empty PATH entry means the current directory, as it does in a shell.
      const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return std::nullopt;
}

bool browser_tests_optional() {
  const char* value = std::getenv("DLA_BROWSER_TESTS");
  if (!value) return false;
  std::string v = value;
  for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return v == "OFF" || v == "0" || v == "NO" || v == "FALSE";
}

// Sets up in a fixed order: pipes, fork and exec, a page target, a session on it, then the event
// domains. A failing step up to the domains leaves its reason in failure_ and returns early, and
// the destructor copes with whichever descriptors and pid were set by then.
HeadlessBrowser::HeadlessBrowser(const std::string& executable, int width, int height) {
  // A browser that has gone away must show as a failed write, not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  int commands[2], replies[2];
  // Close-on-exec keeps the parent's pipe ends out of the browser. If it inherited the write end
  // of its own command pipe, it would not see that pipe end when the test closes it.
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  std::vector<std::string> args = {
      executable,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-extensions",
      "--mute-audio",
      "--hide-scrollbars",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--user-data-dir=" + profile_.path().string(),
      "--remote-debugging-pipe",
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
  };
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("about:blank");
  const std::string log = (profile_.path() / "browser.log").string();

  pid_ = ::fork();
  if (pid_ < 0) {
    failure_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // Out of the way of 3 and 4 first, then onto them.
    const int in = ::fcntl(commands[0], F_DUPFD, 10);
    const int out = ::fcntl(replies[1], F_DUPFD, 10);
    // The pipes may themselves have been given 3 or 4: were replies[1] 3, putting the command pipe
    // straight onto 3 would destroy it. Copies numbered 10 or higher cannot collide. dup2 also
    // leaves close-on-exec off, so 3 and 4 survive the exec.
    if (in < 0 || out < 0 || ::dup2(in, 3) < 0 || ::dup2(out, 4) < 0) ::_exit(127);
    // The browser's own output goes to a file in the profile, which read_until quotes when the
    // pipe closes.
    const int sink = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (sink >= 0) ::dup2(sink, 1), ::dup2(sink, 2);
    if (nothing >= 0) ::dup2(nothing, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(commands[0]);
  ::close(replies[1]);
  // Set only now that a child exists; call_in takes a negative to_browser_ to mean that there is
  // no browser.
  to_browser_ = commands[1];
  from_browser_ = replies[0];

  // No session exists yet, so the command goes to the browser itself. The longer timeout also
  // covers the browser's start, since this is the first reply awaited.
  auto targets = call_in("", "Target.getTargets", {}, std::chrono::seconds(30));
  if (!targets) return;
  std::string page;
  for (const json::value& t : (*targets)["targetInfos"].as_array()) {
    if (t.as_object().at("type") == "page") page = text_of(t.as_object().at("targetId"));
  }
  // The browser may come up without a page target, so one is created.
  if (page.empty()) {
    auto created =
        call_in("", "Target.createTarget", {{"url", "about:blank"}}, std::chrono::seconds(20));
    if (!created) return;
    page = text_of((*created)["targetId"]);
  }
  // With flatten, messages for the page travel over the same pipe and are told apart by a
  // top-level sessionId, which call_in adds.
  auto attached = call_in("", "Target.attachToTarget", {{"targetId", page}, {"flatten", true}},
                          std::chrono::seconds(20));
  if (!attached) return;
  session_ = text_of((*attached)["sessionId"]);
  // The protocol sends a domain's events only once it is enabled: navigate needs those of Page,
  // and note_event those of Runtime and Log.
  for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable"}) {
    if (!call(domain)) return;
  }
  // Fixes the viewport whatever the window's real size, and a scale factor of 1 makes one CSS
  // pixel one screenshot pixel.
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

// Asks the browser to close, polls for its end for about 5 seconds (250 rounds of 20 ms), then
// kills it. It is reaped before profile_ is destroyed, as members go after this body, so the
// directory is not removed under a running browser.
HeadlessBrowser::~HeadlessBrowser() {
  if (pid_ > 0) {
    if (to_browser_ >= 0) send({{"id", next_id_++}, {"method", "Browser.close"}});
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 250 && !ended; ++i) {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
}

bool HeadlessBrowser::send(const json::object& message) {
  std::string text = json::serialize(message);
  text += '\0';
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(to_browser_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = std::string("writing to the browser: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Records the event's name and turns the error kinds into lines for page_errors(). Replies have no
// "method" and are passed over.
void HeadlessBrowser::note_event(const json::object& message) {
  const auto* method = message.if_contains("method");
  if (!method) return;
  const std::string name = text_of(*method);
  // Recorded before the check on params, so that navigate can find an event whatever it carries.
  events_seen_.push_back(name);
  const json::object* params =
      message.if_contains("params") ? message.at("params").if_object() : nullptr;
  if (!params) return;
  if (name == "Runtime.consoleAPICalled" && params->at("type") == "error") {
    std::string line = "console.error:";
    for (const json::value& a : params->at("args").as_array()) {
      const json::object& arg = a.as_object();
      line += ' ';
      // Primitive arguments come with a value; objects such as an Error usually have only a
      // description.
      if (const json::value* v = arg.if_contains("value")) {
        line += text_of(*v);
      } else if (const json::value* d = arg.if_contains("description")) {
        line += text_of(*d);
      }
    }
    errors_.push_back(line);
  } else if (name == "Runtime.exceptionThrown") {
    const json::object& details = params->at("exceptionDetails").as_object();
    const json::value* exception = details.if_contains("exception");
    // Prefers the thrown object's own description; the general text serves when something without
    // one was thrown.
    errors_.push_back("exception: " +
                      text_of(exception && exception->as_object().contains("description")
                                  ? exception->as_object().at("description")
                                  : details.at("text")));
  } else if (name == "Log.entryAdded") {
    const json::object& entry = params->at("entry").as_object();
    if (entry.at("level") == "error") errors_.push_back("log: " + text_of(entry.at("text")));
  }
}

template <class Done>
bool HeadlessBrowser::read_until(Done done, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    std::size_t end;
    // Handles the messages already buffered before reading more. One read can bring several
    // messages or part of one, and what follows the accepted message stays in buffer_ for the next
    // call.
    while ((end = buffer_.find('\0')) != std::string::npos) {
      const std::string text = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      boost::system::error_code ec;
      json::value message = json::parse(text, ec);
      if (ec || !message.is_object()) continue;
      // Noted before done sees it, so errors and event names are kept while a command waits for
      // its reply.
      note_event(message.as_object());
      if (done(message.as_object())) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remainder is cut to whole milliseconds, so less than 1 ms left counts as expired. It
    // also keeps a negative timeout, which means no limit, away from poll.
    if (left.count() <= 0) {
      failure_ = "no reply from the browser in time";
      return false;
    }
    pollfd p{from_browser_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Nothing arrived; the next round finds the deadline passed and reports it.
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = "the browser closed its pipe (see its log in " + profile_.path().string() + ")";
      if (auto log = read_file(profile_.path() / "browser.log")) failure_ += ":\n" + *log;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

// Sends one command and reads until the reply with its id. Events met on the way go through
// note_event, and failures come back as nullopt with failure_ starting with the method's name.
std::optional<json::object> HeadlessBrowser::call_in(const std::string& session,
                                                     const std::string& method, json::object params,
                                                     std::chrono::milliseconds timeout) {
  if (to_browser_ < 0) {
    if (failure_.empty()) failure_ = "no browser";
    return std::nullopt;
  }
  const std::int64_t id = next_id_++;
  json::object message{{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  if (!send(message)) return std::nullopt;
  std::optional<json::object> reply;
  const bool answered = read_until(
      [&](const json::object& m) {
        const json::value* got = m.if_contains("id");
        // A late reply to a command that timed out earlier carries another id and is dropped here.
        if (!got || !got->is_int64() || got->as_int64() != id) return false;
        reply = m;
        return true;
      },
      std::chrono::steady_clock::now() + timeout);
  if (!answered) {
    failure_ = method + ": " + failure_;
    return std::nullopt;
  }
  if (const json::value* error = reply->if_contains("error")) {
    failure_ = method + ": " + json::serialize(*error);
    return std::nullopt;
  }
  const json::value* result = reply->if_contains("result");
  // A reply without a result object still counts as success and gives an empty object.
  return result && result->is_object() ? result->as_object() : json::object{};
}

std::optional<json::object> HeadlessBrowser::call(const std::string& method, json::object params,
                                                  std::chrono::milliseconds timeout) {
  return call_in(session_, method, std::move(params), timeout);
}

bool HeadlessBrowser::navigate(const std::string& url) {
  // Has to come before the command: the load event can arrive while call still waits for the
  // reply, and an older page's event must not count.
  events_seen_.clear();
  if (!call("Page.navigate", {{"url", url}})) return false;
  auto seen = [&] {
    for (const std::string& e : events_seen_)
      if (e == "Page.loadEventFired") return true;
    return false;
  };
  // If the event came before the reply, read_until has already consumed it and waiting again would
  // run into the timeout.
  if (seen()) return true;
  return read_until(
      [](const json::object& m) {
        return m.contains("method") && m.at("method") == "Page.loadEventFired";
      },
      std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

std::optional<json::value> HeadlessBrowser::evaluate(const std::string& expression) {
  auto result = call("Runtime.evaluate",
                     {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (!result) return std::nullopt;
  if (result->contains("exceptionDetails")) {
    failure_ = "evaluating " + expression + ": " + json::serialize(result->at("exceptionDetails"));
    return std::nullopt;
  }
  const json::object& value = result->at("result").as_object();
  // An expression that yields undefined has no "value" member and comes back as null, distinct
  // from the nullopt of a failure.
  return value.contains("value") ? value.at("value") : json::value(nullptr);
}

bool HeadlessBrowser::wait_for(const std::string& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Boolean() turns a truthy result, such as a found element, into true; by value the element
    // itself would not arrive as a bool.
    auto value = evaluate("Boolean(" + condition + ")");
    // An exception in the condition ends the wait at once instead of being retried.
    if (!value) return false;
    if (value->is_bool() && value->as_bool()) return true;
    // Tested after the evaluation, so the condition is tried at least once even with a timeout of
    // zero.
    if (std::chrono::steady_clock::now() > deadline) {
      failure_ = "still false after the wait: " + condition;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {
// button is the one that changed, while buttons is the set held down during the event: 1 for left,
// 0 for none. Hence a release names "left" with buttons 0.
json::object mouse(const char* type, double x, double y, const char* button, int buttons) {
  return {{"type", type},       {"x", x},         {"y", y}, {"button", button},
          {"buttons", buttons}, {"clickCount", 1}};
}
}  // namespace

// The move comes first so the page sees the pointer arrive, and && stops at the first command that
// fails.
bool HeadlessBrowser::click(double x, double y) {
  return call("Input.dispatchMouseEvent", mouse("mouseMoved", x, y, "none", 0)) &&
         call("Input.dispatchMouseEvent", mouse("mousePressed", x, y, "left", 1)) &&
         call("Input.dispatchMouseEvent", mouse("mouseReleased", x, y, "left", 0));
}

bool HeadlessBrowser::drag(double x0, double y0, double x1, double y1, int steps) {
  if (!call("Input.dispatchMouseEvent", mouse("mouseMoved", x0, y0, "none", 0)) ||
      !call("Input.dispatchMouseEvent", mouse("mousePressed", x0, y0, "left", 1)))
    return false;
  for (int i = 1; i <= steps; ++i) {
    // i runs from 1 to steps, so the start is not repeated and the last move has t = 1. From x 0
    // to 100 in 4 steps the moves land on 25, 50, 75 and 100.
    const double t = static_cast<double>(i) / steps;
    if (!call("Input.dispatchMouseEvent",
              mouse("mouseMoved", x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, "left", 1)))
      return false;
  }
  return static_cast<bool>(
      call("Input.dispatchMouseEvent", mouse("mouseReleased", x1, y1, "left", 0)));
}

// A positive delta_y scrolls towards the bottom of the page.
bool HeadlessBrowser::wheel(double x, double y, double delta_y) {
  return static_cast<bool>(
      call("Input.dispatchMouseEvent",
           {{"type", "mouseWheel"}, {"x", x}, {"y", y}, {"deltaX", 0}, {"deltaY", delta_y}}));
}

std::optional<std::string> HeadlessBrowser::screenshot() {
  auto shot = call("Page.captureScreenshot", {{"format", "png"}});
  if (!shot) return std::nullopt;
  return decode_base64(text_of(shot->at("data")));
}

}  // namespace testsupport
