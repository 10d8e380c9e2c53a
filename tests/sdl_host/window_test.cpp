// The window host end to end under Xvfb: the real program in a real X window, driven by
// real X input (xdotool's XTEST key presses and pointer moves), captured with xwd, and
// compared with the headless host's shots of the same script positions; closed the way a
// window manager closes it (WM_DELETE_WINDOW), by SIGTERM; no window for " M"; no display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "host/sdl/sdl_layout.h"
#include "support/files.h"
#include "support/indexed_png.h"
#include "support/run_program.h"
#include "support/temp_folders.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mirl {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path Program() { return test::BinaryDir() / "MIRL#CD.EXE"; }

bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The settings of a finished first run (adapter 3, music on, the mode word 002Eh), so the
// program asks nothing; dated an hour back so that a rewrite would show.
const std::string kSettings("\x03\x01\x2E\x00", 4);
fs::path MakeDriveC(const fs::path& c) {
  const auto cfg = c / "MIRL#CD" / "MIRL#CD.CFG";
  test::WriteHostFile(cfg, kSettings);
  fs::last_write_time(cfg, fs::last_write_time(cfg) - 1h);
  return cfg;
}

// A child process with its own environment and its output in files.
struct Child {
  pid_t pid = -1;
  std::optional<int> status;

  Child() = default;
  Child(Child&& o) noexcept : pid(o.pid), status(o.status) { o.pid = -1; }
  Child& operator=(Child&& o) noexcept {
    std::swap(pid, o.pid);
    std::swap(status, o.status);
    return *this;
  }

  static Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const fs::path& out, const fs::path& err) {
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int n = ::open("/dev/null", O_RDONLY);
      ::dup2(n, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      std::vector<char*> a, v;
      for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
      v.push_back(nullptr);
      ::execve(a[0], a.data(), v.data());
      ::_exit(127);
    }
    return c;
  }
  // Waits (up to `limit`, a guard against a hang, not a measurement) for the exit.
  bool Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!status) {
      int s = 0;
      if (::waitpid(pid, &s, WNOHANG) == pid) {
        status = s;
        break;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  int ExitCode() const { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }
  ~Child() {
    if (pid > 0 && !status) {
      ::kill(pid, SIGKILL);
      int s = 0;
      ::waitpid(pid, &s, 0);
    }
  }
};

// The sanitizer build's settings reach the children too. The system's display and sound
// libraries that SDL loads keep memory until the process ends, which the leak checker
// would count against the program.
void AddSanitizerOptions(std::vector<std::string>& env) {
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS"))
    env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
}

// The environment of the window host: this display, the disk as the sound device.
// The per-user folders lie in the test's folder beside the sound file.
std::vector<std::string> WindowEnv(const std::string& display, const fs::path& audio) {
  const fs::path home = audio.parent_path() / "home";
  std::vector<std::string> env = {"DISPLAY=" + display,
                                  "SDL_AUDIODRIVER=disk",
                                  "SDL_DISKAUDIOFILE=" + audio.string(),
                                  "HOME=" + home.string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string()};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  AddSanitizerOptions(env);
  return env;
}

// An X server of its own. Xvfb takes a free display number itself and writes it to a pipe
// once it accepts connections (-displayfd): no other test's server, started on the same
// number at the same moment, can answer in its place.
class Xvfb {
 public:
  Xvfb() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    server_ = Child::Start({Which("Xvfb"), "-displayfd", std::to_string(pipe_fds[1]), "-screen",
                            "0", "1600x1200x24", "-nolisten", "tcp"},
                           {}, "/dev/null", "/dev/null");
    ::close(pipe_fds[1]);
    // The number and a line end; end of file when the server gave up. A guard against a
    // hang, not a measurement.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      pollfd ready{pipe_fds[0], POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const int n = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char c = 0;
      const ssize_t got = ::read(pipe_fds[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    ::close(pipe_fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
  }
  ~Xvfb() {
    if (display_ != nullptr) XCloseDisplay(display_);
    // Asked to go, the server removes its socket and lock file.
    if (server_.pid > 0 && !server_.status) {
      ::kill(server_.pid, SIGTERM);
      server_.Wait(5s);
    }
  }

  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

  static std::string Which(const char* tool) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
      if (fs::exists(std::string(dir) + tool)) return std::string(dir) + tool;
    }
    return tool;
  }

  // Runs an X command line (xdotool, xwd) on this display; its standard output.
  std::string Run(const std::string& command) const {
    const std::string line = "DISPLAY=" + name_ + " " + command;
    std::string out;
    if (FILE* p = ::popen(line.c_str(), "r")) {
      char buffer[4096];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  }

  // The program's window, once it is mapped.
  std::optional<Window> FindWindow(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string out =
          Run("xdotool search --onlyvisible --name '^Mirl CD Magazin' 2>/dev/null");
      if (!out.empty()) return static_cast<Window>(std::stoul(out));
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // Gives `w` the keyboard focus and waits until the server says it has it, so that the
  // keys sent next go to it.
  bool Focus(Window w) const {
    const std::string id = std::to_string(w);
    Run("xdotool windowfocus --sync " + id);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      if (Run("xdotool getwindowfocus") == id + "\n") return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // What a window manager does for the close button.
  void SendDelete(Window w) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    XFlush(display_);
  }

 private:
  std::string name_;
  Child server_;
  Display* display_ = nullptr;
};

struct Capture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The window's content through xwd, converted to a binary PPM by ImageMagick.
Capture CaptureWindow(const Xvfb& x, Window w, const fs::path& dir) {
  const auto ppm = dir / "window.ppm";
  fs::remove(ppm);
  x.Run("xwd -silent -id " + std::to_string(w) + " | convert xwd:- " +
        test::ShellQuote(ppm.string()));
  Capture c;
  std::ifstream f(ppm, std::ios::binary);
  // The header's four fields, with ImageMagick's comment lines (the window's name) between.
  auto field = [&f]() {
    std::string token;
    while (f >> token && token[0] == '#') {
      std::string rest;
      std::getline(f, rest);
    }
    return token;
  };
  const std::string magic = field(), width = field(), height = field(), maxval = field();
  if (!f || magic != "P6" || maxval != "255") return {};
  c.width = std::stoi(width);
  c.height = std::stoi(height);
  f.get();
  c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
  f.read(reinterpret_cast<char*>(c.rgb.data()), static_cast<std::streamsize>(c.rgb.size()));
  if (!f) return {};
  return c;
}

// Where the host shows a frame of `w` x `h` in a window of the capture's size: fitted (the
// default) or at the largest whole factor (after Ctrl+F9).
host::PictureRect Layout(const Capture& c, int w, int h, bool fit) {
  return fit ? host::LayoutFit(c.width, c.height, w, h)
             : host::LayoutPicture(c.width, c.height, w, h, 0);
}

// The number of the shot's pixels whose colour the window does not show at the middle of
// that pixel's place. Fitted, a pixel covers more than two window pixels here, and the
// middle of its place lies within its own block of the whole-factor step, so the linear
// step gives its colour exactly there.
int Mismatches(const Capture& c, const test::IndexedPng& shot, bool fit,
               std::string* first = nullptr) {
  if (c.width == 0) return -1;
  const auto r = Layout(c, shot.width, shot.height, fit);
  int bad = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int wx = r.x + static_cast<int>((2LL * x + 1) * r.w / (2LL * shot.width));
      const int wy = r.y + static_cast<int>((2LL * y + 1) * r.h / (2LL * shot.height));
      const uint8_t* p = &c.rgb[(static_cast<size_t>(wy) * c.width + wx) * 3];
      const uint8_t* q = &shot.palette[3 * size_t{shot.at(x, y)}];
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
        if (bad++ == 0 && first != nullptr) {
          *first = "(" + std::to_string(x) + "," + std::to_string(y) + ") window " +
                   std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                   " shot " + std::to_string(q[0]) + "," + std::to_string(q[1]) + "," +
                   std::to_string(q[2]);
        }
      }
    }
  }
  return bad;
}

// Waits until `file` holds `line` (the host's standard error, say), at most a minute.
bool WaitForLine(const fs::path& file, const std::string& line) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    if (test::ReadHostFile(file).find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Waits until the window shows anything but black (the program has drawn), at most a minute.
bool WaitUntilDrawn(const Xvfb& x, Window w, const fs::path& dir) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    const Capture c = CaptureWindow(x, w, dir);
    if (std::any_of(c.rgb.begin(), c.rgb.end(), [](uint8_t v) { return v != 0; })) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Waits until the window shows the shot (the program runs in real time) or gives up.
::testing::AssertionResult ShowsShot(const Xvfb& x, Window w, const fs::path& dir,
                                     const fs::path& shot_file, bool fit = true) {
  const auto shot = test::ReadIndexedPng(shot_file.string());
  if (!shot.error.empty()) return ::testing::AssertionFailure() << shot.error;
  std::string first;
  int bad = -1;
  Capture c;
  for (int attempt = 0; attempt < 100; ++attempt) {
    c = CaptureWindow(x, w, dir);
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    bad = Mismatches(c, shot, fit, &first);
#pragma GCC diagnostic pop
    if (bad == 0) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(100ms);
  }
  return ::testing::AssertionFailure()
         << shot_file.filename() << ": " << bad << " pixels differ in the " << c.width << "x"
         << c.height << " window, first " << first;
}

class WindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_TRUE(fs::exists(Program())) << Program();
    x_ = std::make_unique<Xvfb>();
    ASSERT_NE(x_->display(), nullptr) << "Xvfb did not start";
  }
  std::unique_ptr<Xvfb> x_;
};

// The screens of the script below, in the headless host.
constexpr char kScript[] =
    "frames 90\n"
    "shot title.png\n"
    "move 300 200\n"
    "key Space\n"
    "frames 90\n"
    "shot menu.png\n"
    "key Down\n"
    "frames 3\n"
    "key Down\n"
    "frames 60\n"
    "shot down.png\n"
    "click 137 448\n"
    "frames 90\n"
    "shot page2.png\n"
    "click 50 448\n"
    "frames 90\n"
    "shot back.png\n";

TEST_F(WindowHost, ShowsWhatTheHeadlessHostShowsAndClosesItsOwnWay) {
  const auto dir = test::FreshFolder("sdl-window");
  MakeDriveC(dir / "hc");
  test::WriteHostFile(dir / "s.txt", kScript);
  const auto headless = test::RunProgram(
      Program(), {"--headless", "--drive-c", (dir / "hc").string(), "--script", "s.txt"}, dir);
  ASSERT_EQ(headless.exit_code, 0) << headless.errors;

  const auto cfg = MakeDriveC(dir / "c");
  const auto mtime = fs::last_write_time(cfg);
  const auto audio = dir / "audio.raw";
  Child program = Child::Start({Program().string(), "--drive-c", (dir / "c").string()},
                               WindowEnv(x_->name(), audio), dir / "out.txt", dir / "err.txt");
  const auto window = x_->FindWindow(20s);
  ASSERT_TRUE(window) << "no window; " << test::ReadHostFile(dir / "err.txt");
  const std::string w = std::to_string(*window);

  // The title screen, in a first window at the largest whole factor that fits the
  // 1600x1200 screen.
  ASSERT_TRUE(ShowsShot(*x_, *window, dir, dir / "title.png"));
  const Capture first = CaptureWindow(*x_, *window, dir);
  EXPECT_EQ(first.width, 1280);
  EXPECT_EQ(first.height, 960);
  const int scale = 2;
  // Real input: the pointer onto screen pixel (300, 200), a key press to end the title.
  ASSERT_TRUE(x_->Focus(*window));
  x_->Run("xdotool mousemove --window " + w + " " + std::to_string(300 * scale + scale / 2) + " " +
          std::to_string(200 * scale + scale / 2));
  x_->Run("xdotool key space");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "menu.png"));
  x_->Run("xdotool key Down");  // both wait in the keyboard's buffer until the menu reads them
  x_->Run("xdotool key Down");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "down.png"));
  // A click on the next-page button.
  x_->Run("xdotool mousemove --window " + w + " " + std::to_string(137 * scale + scale / 2) + " " +
          std::to_string(448 * scale + scale / 2) + " click 1");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "page2.png"));
  // F12: a screenshot in the per-user screenshots folder (not beside drive C:), the same
  // picture as the headless shot; not a key of the program (the page stays).
  x_->Run("xdotool key F12");
  const auto saved = dir / "home" / "data" / "mirlcd" / "screenshots" / "mirlcd-0001.png";
  // The host says so once the file is written and has its name; on a loaded machine that
  // can take longer than any fixed wait, so the test waits for the host's word itself.
  ASSERT_TRUE(WaitForLine(dir / "err.txt", "screenshot saved: " + saved.string()))
      << test::ReadHostFile(dir / "err.txt");
  const auto mine = test::ReadIndexedPng(saved.string());
  const auto theirs = test::ReadIndexedPng((dir / "page2.png").string());
  ASSERT_EQ(mine.error, "");
  EXPECT_EQ(mine.width, 640);
  EXPECT_EQ(mine.height, 480);
  EXPECT_EQ(mine.pixels, theirs.pixels);
  EXPECT_EQ(mine.palette, theirs.palette);
  EXPECT_FALSE(fs::exists(dir / "screenshots"));
  EXPECT_NE(test::ReadHostFile(dir / "err.txt").find(saved.string()), std::string::npos)
      << test::ReadHostFile(dir / "err.txt");
  // The title bar says where, for three seconds.
  auto title = [&] { return x_->Run("xdotool getwindowname " + w); };
  EXPECT_NE(title().find(saved.string()), std::string::npos) << title();
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "page2.png"));
  for (int i = 0; i < 100 && title().find("screenshot") != std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(title(), "Mirl CD Magazin 1995/3\n");  // the name and number

  // A window of another shape: the picture fills its height at 4:3, centred between black
  // bars, and the pointer maps through the bars (the previous-page button).
  // (Moved to the corner first: xwd sees only what lies on the 1600x1200 screen.)
  x_->Run("xdotool windowmove --sync " + w + " 0 0 windowsize --sync " + w + " 1500 1100");
  // The window moved under the pointer: back onto the screen pixel the shot has it at.
  const auto r = host::LayoutFit(1500, 1100, 640, 480);
  const auto on_button = host::DriverToPixel(r, 2 * 137, 2 * 448);
  x_->Run("xdotool mousemove --window " + w + " " + std::to_string(on_button.x) + " " +
          std::to_string(on_button.y));
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "page2.png"));
  const Capture bars = CaptureWindow(*x_, *window, dir);
  ASSERT_EQ(bars.width, 1500);
  ASSERT_EQ(bars.height, 1100);
  auto black = [](const Capture& c, int bx, int by) {
    const uint8_t* p = &c.rgb[(static_cast<size_t>(by) * c.width + bx) * 3];
    return p[0] + p[1] + p[2] == 0;
  };
  for (const auto& [bx, by] : {std::pair{5, 550}, {1495, 550}}) {
    EXPECT_TRUE(black(bars, bx, by)) << "letterbox bar at " << bx << "," << by;
  }
  // Ctrl+F9: the largest whole factor instead (2 here), bars above and below as well;
  // and back to fit.
  x_->Run("xdotool key ctrl+F9");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "page2.png", false));
  const Capture whole = CaptureWindow(*x_, *window, dir);
  EXPECT_TRUE(black(whole, 750, 5));
  EXPECT_TRUE(black(whole, 750, 1095));
  x_->Run("xdotool key ctrl+F9");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "page2.png"));
  const auto on_prev = host::DriverToPixel(r, 2 * 50, 2 * 448);
  x_->Run("xdotool mousemove --window " + w + " " + std::to_string(on_prev.x) + " " +
          std::to_string(on_prev.y) + " click 1");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "back.png"));

  // The close button: the program's way out, exit 0.
  x_->SendDelete(*window);
  ASSERT_TRUE(program.Wait(10s)) << "the program did not end";
  EXPECT_EQ(program.ExitCode(), 0) << test::ReadHostFile(dir / "err.txt");
  // The settings are as they were.
  EXPECT_EQ(test::ReadHostFile(cfg), kSettings);
  EXPECT_EQ(fs::last_write_time(cfg), mtime);
  // The music played, and had stopped before the sound device closed: its last block is
  // silence.
  const std::string pcm = test::ReadHostFile(audio);
  ASSERT_GT(pcm.size(), 48000u * 4u);
  bool any_sound = false;
  for (size_t i = 0; i + 1 < pcm.size() && !any_sound; i += 2)
    any_sound = pcm[i] != 0 || pcm[i + 1] != 0;
  EXPECT_TRUE(any_sound);
  const size_t tail = 1024 * 4;
  EXPECT_EQ(pcm.substr(pcm.size() - tail), std::string(tail, '\0'));
}

// The first run's questions: mode 12h with the BIOS's text, the answer typed as text.
TEST_F(WindowHost, FirstRunQuestionsInTheSixteenColourMode) {
  const auto dir = test::FreshFolder("sdl-first-run");
  test::WriteHostFile(dir / "s.txt",
                      "frames 30\nshot question.png\nkey n\nframes 30\nshot adapters.png\n");
  const auto headless = test::RunProgram(
      Program(), {"--headless", "--drive-c", (dir / "hc").string(), "--script", "s.txt"}, dir);
  ASSERT_EQ(headless.exit_code, 0) << headless.errors;

  Child program =
      Child::Start({Program().string(), "--drive-c", (dir / "c").string()},
                   WindowEnv(x_->name(), dir / "audio.raw"), dir / "out.txt", dir / "err.txt");
  const auto window = x_->FindWindow(20s);
  ASSERT_TRUE(window) << test::ReadHostFile(dir / "err.txt");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "question.png"));
  ASSERT_TRUE(x_->Focus(*window));
  x_->Run("xdotool key n");
  EXPECT_TRUE(ShowsShot(*x_, *window, dir, dir / "adapters.png"));
  // The terminal got the same dialogue.
  EXPECT_NE(test::ReadHostFile(dir / "out.txt").find("Akarsz zen\xC3\xA9t? (I/N)"),
            std::string::npos);
  // Esc: "quits now", nothing written.
  x_->Run("xdotool key Escape");
  ASSERT_TRUE(program.Wait(10s));
  EXPECT_EQ(program.ExitCode(), 0) << test::ReadHostFile(dir / "err.txt");
  EXPECT_FALSE(fs::exists(dir / "c" / "MIRL#CD" / "MIRL#CD.CFG"));
}

// An asked scale that the 1600x1200 screen cannot hold: the window is still made, at that
// scale, and the terminal says so.
TEST_F(WindowHost, AScaleThatCannotFitTheScreenSaysSo) {
  const auto dir = test::FreshFolder("sdl-scale");
  MakeDriveC(dir / "c");
  Child program =
      Child::Start({Program().string(), "--scale", "3", "--drive-c", (dir / "c").string()},
                   WindowEnv(x_->name(), dir / "audio.raw"), dir / "out.txt", dir / "err.txt");
  const auto window = x_->FindWindow(20s);
  ASSERT_TRUE(window) << test::ReadHostFile(dir / "err.txt");
  const std::string err = test::ReadHostFile(dir / "err.txt");
  // A line of its own (SDL's disk sound driver writes lines of its own to standard error).
  const size_t at =
      err.find("MIRL#CD.EXE: --scale 3: a window of 1920x1440 does not fit the screen");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << err;
  EXPECT_NE(err.find('\n', at), std::string::npos) << err;
  x_->SendDelete(*window);
  ASSERT_TRUE(program.Wait(10s));
  EXPECT_EQ(program.ExitCode(), 0) << test::ReadHostFile(dir / "err.txt");
}

TEST_F(WindowHost, SigtermEndsTheProgramItsOwnWay) {
  const auto dir = test::FreshFolder("sdl-sigterm");
  const auto cfg = MakeDriveC(dir / "c");
  const auto mtime = fs::last_write_time(cfg);
  const auto audio = dir / "audio.raw";
  Child program = Child::Start({Program().string(), "--drive-c", (dir / "c").string()},
                               WindowEnv(x_->name(), audio), dir / "out.txt", dir / "err.txt");
  const auto window = x_->FindWindow(20s);
  ASSERT_TRUE(window) << test::ReadHostFile(dir / "err.txt");
  // The window's class is the desktop entry's name, and it has the program's icon (64x64).
  Display* d = x_->display();
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(d, *window, &hint), 0);
  EXPECT_STREQ(hint.res_class, "mirlcd");
  XFree(hint.res_name);
  XFree(hint.res_class);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* icon = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, *window, XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False,
                               XA_CARDINAL, &type, &format, &items, &after, &icon),
            Success);
  ASSERT_EQ(items, 2u) << "no icon";
  const auto* size = reinterpret_cast<const long*>(icon);
  EXPECT_EQ(size[0], 64);
  EXPECT_EQ(size[1], 64);
  XFree(icon);
  // The first window lies on the 1600x1200 screen, whole.
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(d, *window, &attributes), 0);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, *window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + attributes.width, 1600);
  EXPECT_LE(y + attributes.height, 1200);
  // SIGTERM once the program runs (its title drawn), not while the host still starts.
  ASSERT_TRUE(WaitUntilDrawn(*x_, *window, dir));
  ::kill(program.pid, SIGTERM);
  ASSERT_TRUE(program.Wait(10s));
  EXPECT_EQ(program.ExitCode(), 0) << test::ReadHostFile(dir / "err.txt");
  EXPECT_EQ(test::ReadHostFile(cfg), kSettings);
  EXPECT_EQ(fs::last_write_time(cfg), mtime);
}

// Without a sound device the reader runs silent and says so on one line of standard error;
// the sound libraries' own complaints (ALSA's "Unknown PCM ...") do not show.
TEST_F(WindowHost, NoSoundDeviceIsOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    const char* names;  // what the line names
  };
  const Case cases[] = {
      {"ALSA with a device it does not know",
       {"SDL_AUDIODRIVER=alsa", "AUDIODEV=mirl-no-such-device"},
       "alsa's device 'mirl-no-such-device' cannot be opened"},
      {"an audio driver SDL does not have",
       {"SDL_AUDIODRIVER=mirl-no-such-driver"},
       "no sound output could be started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = test::FreshFolder("sdl-nosound");
    MakeDriveC(dir / "c");  // the music is on
    std::vector<std::string> env = WindowEnv(x_->name(), dir / "audio.raw");
    std::erase_if(env, [](const std::string& v) { return v.rfind("SDL_AUDIODRIVER=", 0) == 0; });
    env.insert(env.end(), c.env.begin(), c.env.end());
    Child program = Child::Start({Program().string(), "--drive-c", (dir / "c").string()}, env,
                                 dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(x_->FindWindow(20s)) << test::ReadHostFile(dir / "err.txt");
    // The title screen loads the module and opens the device within a frame.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (test::ReadHostFile(dir / "err.txt").empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    ::kill(program.pid, SIGTERM);
    ASSERT_TRUE(program.Wait(10s));
    EXPECT_EQ(program.ExitCode(), 0);
    const std::string err = test::ReadHostFile(dir / "err.txt");
    EXPECT_EQ(err.rfind("MIRL#CD.EXE: no sound device: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.names), std::string::npos) << err;
    EXPECT_NE(err.find("; the reader runs silent\n"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

TEST_F(WindowHost, TheUnpackOptionOpensNoWindow) {
  const auto dir = test::FreshFolder("sdl-m");
  MakeDriveC(dir / "c");
  // Every window made on the display from now on is seen.
  Display* d = x_->display();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  Child program =
      Child::Start({Program().string(), "--drive-c", (dir / "c").string(), "M"},
                   WindowEnv(x_->name(), dir / "audio.raw"), dir / "out.txt", dir / "err.txt");
  ASSERT_TRUE(program.Wait(20s));
  EXPECT_EQ(program.ExitCode(), 0) << test::ReadHostFile(dir / "err.txt");
  EXPECT_NE(test::ReadHostFile(dir / "out.txt").find("Decompressing modul"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "c" / "MIRL#CD" / "MIRL#CD.MOD"));
  XSync(d, False);
  int created = 0;
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == CreateNotify) ++created;
  }
  EXPECT_EQ(created, 0);
}

TEST(WindowHostErrors, NoDisplayNamesHeadlessAndExitsTwo) {
  const auto dir = test::FreshFolder("sdl-nodisplay");
  std::vector<std::string> env = {"HOME=/tmp", "SDL_AUDIODRIVER=dummy"};
  AddSanitizerOptions(env);
  Child program = Child::Start({Program().string(), "--drive-c", (dir / "c").string()}, env,
                               dir / "out.txt", dir / "err.txt");
  ASSERT_TRUE(program.Wait(20s));
  EXPECT_EQ(program.ExitCode(), 2);
  const std::string err = test::ReadHostFile(dir / "err.txt");
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

// "M" only prints and unpacks: it needs no display, and the window host says nothing of one.
TEST(WindowHostErrors, TheUnpackOptionNeedsNoDisplay) {
  const auto dir = test::FreshFolder("sdl-m-nodisplay");
  MakeDriveC(dir / "c");
  std::vector<std::string> env = {"HOME=" + dir.string(), "SDL_AUDIODRIVER=dummy"};
  AddSanitizerOptions(env);
  Child program = Child::Start({Program().string(), "--drive-c", (dir / "c").string(), "M"}, env,
                               dir / "out.txt", dir / "err.txt");
  ASSERT_TRUE(program.Wait(20s));
  EXPECT_EQ(program.ExitCode(), 0) << test::ReadHostFile(dir / "err.txt");
  EXPECT_EQ(test::ReadHostFile(dir / "err.txt"), "");
  const std::string out = test::ReadHostFile(dir / "out.txt");
  EXPECT_EQ(out.rfind("Decompressing modul.", 0), 0u) << out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_TRUE(fs::exists(dir / "c" / "MIRL#CD" / "MIRL#CD.MOD"));
}

}  // namespace
}  // namespace mirl
