// A headless Chromium driven over the DevTools protocol for the page tests:
// the browser is a child process that reads commands from descriptor 3 and
// writes replies and events to descriptor 4 (--remote-debugging-pipe), each
// message one JSON text ended by a NUL byte, so no port, socket or HTTP is
// involved. One page target is attached ("flatten" sessions); the driver
// keeps every console error, uncaught exception and error-level log entry
// the page produces.
//
// Chromium is the one named by DLA_CHROMIUM, else `chromium` or
// `chromium-browser` on PATH. It is started with a fresh empty profile, no
// background networking, and WebGL on SwiftShader (ANGLE's software Vulkan:
// --use-angle=swiftshader --enable-unsafe-swiftshader), which works without a
// GPU or a display; --no-sandbox only when the tests run as root, where
// Chromium refuses to start its sandbox.
#pragma once

#include <sys/types.h>

#include <boost/json.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace testsupport {

// The browser's path, or nullopt when none is found.
std::optional<std::string> find_chromium();

// Whether the page tests may be skipped where no browser is found:
// DLA_BROWSER_TESTS=OFF (or 0, NO, FALSE) in the environment. Otherwise a
// missing browser fails them (scripts/install-deps installs one).
bool browser_tests_optional();

class HeadlessBrowser {
 public:
  // Starts the browser with a window of width x height CSS pixels and
  // attaches to a blank page; `failure()` says why when that did not work.
  HeadlessBrowser(const std::string& executable, int width, int height);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  const std::string& failure() const { return failure_; }

  // A command to the page's session; its "result", or nullopt (failure()
  // then says why) on an error reply, a closed pipe or no reply in time.
  std::optional<boost::json::object> call(
      const std::string& method, boost::json::object params = {},
      std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Opens `url` and waits for its load event.
  bool navigate(const std::string& url);

  // The value of a JavaScript expression in the page (promises awaited), or
  // nullopt when it threw or did not answer.
  std::optional<boost::json::value> evaluate(const std::string& expression);

  // Evaluates `condition` every 20 ms until it is true or `timeout` passes.
  bool wait_for(const std::string& condition, std::chrono::milliseconds timeout);

  // A left click at (x, y) in CSS pixels, as a mouse would make it.
  bool click(double x, double y);

  // A mouse drag from (x0, y0) to (x1, y1) in `steps` moves.
  bool drag(double x0, double y0, double x1, double y1, int steps);

  // The wheel turned by `delta_y` at (x, y).
  bool wheel(double x, double y, double delta_y);

  // The page as a PNG, the browser's own bytes (decoded from base64).
  std::optional<std::string> screenshot();

  // Console errors, exceptions and error log entries, one line each.
  const std::vector<std::string>& page_errors() const { return errors_; }

 private:
  bool send(const boost::json::object& message);
  // Reads messages until one satisfies `done`, keeping the errors of the
  // events it passes; false on a closed pipe or when `deadline` passes.
  template <class Done>
  bool read_until(Done done, std::chrono::steady_clock::time_point deadline);
  void note_event(const boost::json::object& message);
  std::optional<boost::json::object> call_in(const std::string& session, const std::string& method,
                                             boost::json::object params,
                                             std::chrono::milliseconds timeout);

  TempDir profile_;
  pid_t pid_ = -1;
  int to_browser_ = -1, from_browser_ = -1;
  std::string buffer_;
  std::string session_;
  std::int64_t next_id_ = 1;
  std::vector<std::string> errors_;
  std::vector<std::string> events_seen_;
  std::string failure_;
};

}  // namespace testsupport
