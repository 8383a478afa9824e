/*
 * Runs the desktop's dialog program as a child process and, where none is installed, draws its own
 * modal dialog boxes on X. The command builders turn a message-box or file request into an
 * argument vector for zenity or kdialog, and the answer readers map that program's exit code and
 * standard output back to a result. ChildProcess starts such a vector through Spawn with its
 * output on a non-blocking pipe; the caller watches OutputFD, calls OnReadable as data arrives,
 * and the child is reaped once the pipe reaches end of file. For DialogBox, Open must come before
 * any event: its Layout fills the geometry that ButtonAt and Paint both read.
 */
#include "X11Dialogs.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "X11Common.h"
#include "X11Keys.h"

extern char** environ;

namespace x11
{
namespace
{
// A dialog's answer is a path or a button; anything longer is not one.
constexpr size_t kMaxOutput = 64 * 1024;

// Only trailing newlines and carriage returns go, so "path\n" becomes "path" while spaces are
// kept.
std::string Trimmed(const std::string& text)
{
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
    --end;
  return text.substr(0, end);
}

// Spawns `argv` with stdout on `stdoutFD` (or inherited when -1), stdin from
// /dev/null and the default signal handling the host may have changed.
bool Spawn(const std::vector<std::string>& argv, int stdoutFD, pid_t& pid)
{
  if (argv.empty())
    return false;
  // posix_spawn does not search PATH, so the full path is resolved here; a missing program fails
  // without creating a process.
  const std::string path = FindProgram(argv[0].c_str());
  if (path.empty())
    return false;
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFD >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdoutFD, 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // These signals go back to their default action in the child and its mask is emptied; the flags
  // below must name both attributes or neither applies.
  for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // posix_spawn returns its error rather than setting errno; environ passes the host's environment
  // on unchanged.
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0;
}

std::vector<pid_t>& DetachedChildren()
{
  static std::vector<pid_t> children;
  return children;
}

void ReapDetached()
{
  std::erase_if(DetachedChildren(), [](pid_t pid) {
    // WNOHANG never blocks: a running child (0) stays listed, while one that has ended, or was
    // already collected elsewhere (ECHILD), is dropped.
    const pid_t done = waitpid(pid, nullptr, WNOHANG);
    return done == pid || (done < 0 && errno == ECHILD);
  });
}
} // namespace

// ---- Dialog programs ----

std::string FindProgram(const char* program)
{
  if (!program || !*program)
    return {};
  // A name containing a slash is taken as a path and only checked for execute permission, not
  // searched.
  if (std::string(program).find('/') != std::string::npos)
    return access(program, X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  // With PATH unset a fixed list is searched; empty entries are skipped rather than read as the
  // current folder.
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
  {
    if (folder.empty())
      continue;
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::optional<DialogTool> FindDialogTool()
{
  if (!FindProgram("zenity").empty())
    return DialogTool::Zenity;
  if (!FindProgram("kdialog").empty())
    return DialogTool::KDialog;
  return std::nullopt;
}

std::vector<std::string> MessageBoxCommand(DialogTool tool, const std::string& text, const std::string& caption,
                                           EMsgBoxType type)
{
  // The editor's failures come with the caption "Error".
  const bool error = caption == "Error";
  if (tool == DialogTool::Zenity)
  {
    std::vector<std::string> argv{"zenity"};
    // One question dialog with relabelled buttons serves every two-choice type: the first button
    // exits 0, the other non-zero.
    auto labels = [&](const char* ok, const char* cancel) {
      argv.insert(argv.end(), {"--question", std::string("--ok-label=") + ok, std::string("--cancel-label=") + cancel});
    };
    switch (type)
    {
      case kMB_OK: argv.push_back(error ? "--error" : "--info"); break;
      case kMB_OKCANCEL: labels("OK", "Cancel"); break;
      case kMB_YESNO: labels("Yes", "No"); break;
      case kMB_YESNOCANCEL:
        // Here Cancel takes the cancel label and No becomes an extra button, which zenity reports
        // by printing its label, read back in MessageBoxAnswer.
        labels("Yes", "Cancel");
        argv.push_back("--extra-button=No");
        break;
      case kMB_RETRYCANCEL: labels("Retry", "Cancel"); break;
    }
    argv.insert(argv.end(), {"--title=" + caption, "--text=" + text, "--no-markup"});
    return argv;
  }
  std::vector<std::string> argv{"kdialog", "--title", caption};
  switch (type)
  {
    case kMB_OK: argv.insert(argv.end(), {error ? "--error" : "--msgbox", text}); break;
    case kMB_OKCANCEL: argv.insert(argv.end(), {"--yes-label", "OK", "--no-label", "Cancel", "--yesno", text}); break;
    case kMB_YESNO: argv.insert(argv.end(), {"--yesno", text}); break;
    case kMB_YESNOCANCEL: argv.insert(argv.end(), {"--yesnocancel", text}); break;
    case kMB_RETRYCANCEL:
      argv.insert(argv.end(), {"--yes-label", "Retry", "--no-label", "Cancel", "--yesno", text});
      break;
  }
  return argv;
}

EMsgBoxResult MessageBoxAnswer(DialogTool tool, EMsgBoxType type, int exitCode, const std::string& output)
{
  const bool yes = exitCode == 0;
  switch (type)
  {
    // A plain message box has a single answer, whatever the exit code.
    case kMB_OK: return kOK;
    case kMB_OKCANCEL: return yes ? kOK : kCANCEL;
    case kMB_YESNO: return yes ? kYES : kNO;
    case kMB_RETRYCANCEL: return yes ? kRETRY : kCANCEL;
    case kMB_YESNOCANCEL:
      if (yes)
        return kYES;
      // zenity says which extra button was pressed on its output; kdialog
      // answers No with 1 and Cancel with 2. Closing the window cancels.
      if (tool == DialogTool::Zenity)
        return Trimmed(output) == "No" ? kNO : kCANCEL;
      return exitCode == 1 ? kNO : kCANCEL;
  }
  return kCANCEL;
}

std::vector<std::string> FileDialogCommand(DialogTool tool, EFileAction action, const std::string& folder,
                                           const std::string& fileName, const std::string& extension)
{
  const bool chooseFolder = action == EFileAction::Save && extension.empty();
  std::string start = folder;
  if (!start.empty())
    start += '/';
  start += fileName;
  // With folder "/tmp" and name "a.txt" the start is "/tmp/a.txt"; with both empty it is ".", the
  // working folder.
  if (start.empty())
    start.push_back('.');
  const char* title = chooseFolder ? "Choose Folder" : (action == EFileAction::Open ? "Open File" : "Save File");
  if (tool == DialogTool::Zenity)
  {
    std::vector<std::string> argv{"zenity", "--file-selection", std::string("--title=") + title, "--filename=" + start};
    if (chooseFolder)
      argv.push_back("--directory");
    else
    {
      if (action == EFileAction::Save)
        argv.insert(argv.end(), {"--save", "--confirm-overwrite"});
      if (!extension.empty())
        argv.insert(argv.end(), {"--file-filter=*." + extension, "--file-filter=*"});
    }
    return argv;
  }
  std::vector<std::string> argv{"kdialog", "--title", title};
  if (chooseFolder)
    argv.insert(argv.end(), {"--getexistingdirectory", start});
  else
  {
    argv.insert(argv.end(), {action == EFileAction::Open ? "--getopenfilename" : "--getsavefilename", start});
    if (!extension.empty())
      argv.push_back("*." + extension);
  }
  return argv;
}

std::optional<std::string> FileDialogAnswer(int exitCode, const std::string& output)
{
  const std::string path = Trimmed(output);
  // A non-zero exit means cancelled, and an empty answer also counts as no choice.
  if (exitCode != 0 || path.empty())
    return std::nullopt;
  return path;
}

// ---- Child processes ----

ChildProcess::~ChildProcess()
{
  Dismiss();
}

bool ChildProcess::Start(const std::vector<std::string>& argv)
{
  int fds[2];
  // Both ends are close-on-exec; the write end still reaches the child as its stdout, since dup2
  // clears that flag on the copy.
  if (pipe2(fds, O_CLOEXEC) != 0)
    return false;
  const bool started = Spawn(argv, fds[1], mPid);
  // The parent's copy of the write end must be closed, or the read end would never see end of file
  // after the child exits.
  close(fds[1]);
  if (!started)
  {
    close(fds[0]);
    mPid = -1;
    return false;
  }
  mOutput = fds[0];
  // Non-blocking, so OnReadable can drain what is there and stop at EAGAIN instead of waiting.
  fcntl(mOutput, F_SETFL, fcntl(mOutput, F_GETFL) | O_NONBLOCK);
  return true;
}

void ChildProcess::OnReadable()
{
  if (mOutput >= 0)
  {
    char buffer[4096];
    for (;;)
    {
      const ssize_t n = read(mOutput, buffer, sizeof(buffer));
      if (n > 0)
      {
        // Past kMaxOutput the pipe is still drained so the child is not left blocked writing, but
        // the data is dropped; mOut can end up to one buffer beyond the limit.
        if (mOut.size() < kMaxOutput)
          mOut.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && errno == EAGAIN)
        break;
      // End of file (n == 0) and any other read error both close the pipe, after which the exit
      // status is sought.
      close(mOutput);
      mOutput = -1;
      break;
    }
  }
  // Also runs on calls after the pipe has closed, so a child not yet exited at end of file is
  // polled again later.
  if (mOutput < 0)
    Reap();
}

void ChildProcess::Reap()
{
  if (mDone || mPid < 0)
    return;
  int status = 0;
  const pid_t done = waitpid(mPid, &status, WNOHANG);
  // Still running: the process stays not done until a later call finds it exited.
  if (done == 0)
    return;
  // A host that collects every child itself leaves us no status.
  mExitCode = done == mPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  mPid = -1;
  mDone = true;
}

void ChildProcess::Dismiss()
{
  if (mPid >= 0 && !mDone)
  {
    // After SIGTERM the wait blocks and is retried only on EINTR, so the child is collected rather
    // than left behind.
    kill(mPid, SIGTERM);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
    {
    }
    mPid = -1;
    mExitCode = -1;
  }
  // Set even when nothing was running, so Done() is true after any dismissal; a killed child
  // reports exit code -1.
  mDone = true;
  if (mOutput >= 0)
  {
    close(mOutput);
    mOutput = -1;
  }
}

bool LaunchDetached(const std::vector<std::string>& argv)
{
  // Children that have ended are collected first, so the list keeps only those that may still run.
  ReapDetached();
  pid_t pid = -1;
  if (!Spawn(argv, -1, pid))
    return false;
  DetachedChildren().push_back(pid);
  return true;
}

// ---- Drawn dialogs ----

namespace
{
// Layout metrics in pixels, read by Layout, ButtonAt and Paint alike, so hit testing and drawing
// stay in step.
constexpr int kPad = 16;
constexpr double kCaptionSize = 15.0;
constexpr int kCaptionHeight = 22;
constexpr int kLineHeight = 18;
constexpr int kFieldHeight = 26;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 8;
constexpr int kMinWidth = 360;
constexpr int kMaxWidth = 560;

// Colours as 0xRRGGBB for SetColor.
constexpr unsigned kBackground = 0xF2F2F2;
constexpr unsigned kBorder = 0x7A7A7A;
constexpr unsigned kText = 0x202020;
constexpr unsigned kButtonFace = 0xFFFFFF;
constexpr unsigned kFocusRing = 0x3C78D8;
constexpr unsigned kSelection = 0xB5CEF5;

int ButtonWidth(cairo_t* cr, const std::string& label)
{
  // Labels get 14 pixels either side, with a floor: a label 40.2 wide gives ceil 41 + 28 = 69,
  // raised to 84.
  return std::max(84, static_cast<int>(std::ceil(TextWidth(cr, label))) + 28);
}

// Greedy word wrap of every paragraph to `width`.
std::vector<std::string> Wrap(cairo_t* cr, const std::string& text, double width)
{
  std::vector<std::string> lines;
  std::stringstream paragraphs(text);
  std::string paragraph;
  // Each line of the text is a paragraph; an empty one still yields an empty line, so blank lines
  // are kept.
  while (std::getline(paragraphs, paragraph, '\n'))
  {
    std::stringstream words(paragraph);
    std::string word;
    std::string line;
    // Breaks fall only between words, and a word wider than width stays whole on its own line;
    // runs of spaces collapse to one.
    while (words >> word)
    {
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && TextWidth(cr, longer) > width)
      {
        lines.push_back(line);
        line = word;
      }
      else
        line = longer;
    }
    lines.push_back(line);
  }
  return lines;
}
} // namespace

DialogBox::DialogBox(Display* display, std::string caption, std::string text, std::vector<Button> buttons,
                     int defaultButton, int cancelButton, std::optional<std::string> field, int centreX, int centreY)
  : mDisplay(display), mCaption(std::move(caption)), mText(std::move(text)), mButtons(std::move(buttons)),
    mDefault(static_cast<size_t>(std::max(defaultButton, 0))), mCancel(static_cast<size_t>(std::max(cancelButton, 0))),
    mFocus(mDefault), mCentreX(centreX), mCentreY(centreY)
{
  if (field)
    mField = std::make_unique<TextEdit>(*field);
  if (mButtons.empty())
    mButtons.push_back({"OK", kOK});
  mDefault = std::min(mDefault, mButtons.size() - 1);
  mCancel = std::min(mCancel, mButtons.size() - 1);
  mFocus = mDefault;
}

DialogBox::~DialogBox()
{
  if (mGrabbedPointer)
    XUngrabPointer(mDisplay, CurrentTime);
  if (mGrabbedKeyboard)
    XUngrabKeyboard(mDisplay, CurrentTime);
  mSurface.reset();
  if (mWindow)
    XDestroyWindow(mDisplay, mWindow);
  XFlush(mDisplay);
}

void DialogBox::Layout()
{
  // A 1×1 image serves only to measure text with the UI font.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SetUIFont(cr, kCaptionSize);
  int width = static_cast<int>(std::ceil(TextWidth(cr, mCaption))) + 2 * kPad;
  SetUIFont(cr);
  int buttonsWidth = 0;
  for (const Button& button : mButtons)
    buttonsWidth += ButtonWidth(cr, button.label) + kButtonGap;
  // Widest of caption and button row, then clamped: a caption 200 wide gives 232, two 84-wide
  // buttons give 184 + 32 = 216, so 232, raised to 360.
  width = std::clamp(std::max(width, buttonsWidth + 2 * kPad), kMinWidth, kMaxWidth);
  mLines = Wrap(cr, mText, width - 2 * kPad);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);

  mWidth = width;
  // Three wrapped lines put the text's end at 16 + 22 + 8 + 54 = 100; without a field the buttons
  // start at 116 and the box is 116 + 28 + 16 = 160 high.
  int y = kPad + kCaptionHeight + 8 + static_cast<int>(mLines.size()) * kLineHeight;
  if (mField)
  {
    mFieldTop = y + 10;
    y = mFieldTop + kFieldHeight;
  }
  mButtonsTop = y + 16;
  mHeight = mButtonsTop + kButtonHeight + kPad;
}

void DialogBox::Open()
{
  Layout();
  int screenW = 0;
  int screenH = 0;
  ScreenSize(mDisplay, screenW, screenH);
  // Centred on the point but kept on screen; a box wider than the screen is pinned to its left
  // edge by the max with 0.
  const int x = std::clamp(mCentreX - mWidth / 2, 0, std::max(0, screenW - mWidth));
  const int y = std::clamp(mCentreY - mHeight / 2, 0, std::max(0, screenH - mHeight));
  mWindow = CreatePopupWindow(mDisplay, x, y, mWidth, mHeight, ExposureMask | ButtonPressMask | KeyPressMask);
  const int screen = DefaultScreen(mDisplay);
  mSurface = std::make_unique<WindowSurface>(mDisplay, mWindow, DefaultVisual(mDisplay, screen),
                                             DefaultDepth(mDisplay, screen), mWidth, mHeight);
  XMapRaised(mDisplay, mWindow);
  // XSync makes sure the window is mapped before the grabs, which fail on a window not yet
  // viewable.
  XSync(mDisplay, False);
  // Each grab's success is recorded so the destructor releases only what was taken.
  mGrabbedPointer = XGrabPointer(mDisplay, mWindow, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                 CurrentTime) == GrabSuccess;
  mGrabbedKeyboard = XGrabKeyboard(mDisplay, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  Paint();
}

int DialogBox::ButtonAt(int x, int y) const
{
  if (y < mButtonsTop || y >= mButtonsTop + kButtonHeight)
    return -1;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SetUIFont(cr);
  int right = mWidth - kPad;
  int found = -1;
  // Buttons are laid out from the right, the last one rightmost.
  for (size_t i = mButtons.size(); i-- > 0;)
  {
    const int w = ButtonWidth(cr, mButtons[i].label);
    // Clicks in the gaps between buttons match none and leave found at -1.
    if (x >= right - w && x < right)
      found = static_cast<int>(i);
    right -= w + kButtonGap;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return found;
}

void DialogBox::Paint()
{
  cairo_t* cr = BeginPaint(mWidth, mHeight);
  SetColor(cr, kBackground);
  cairo_paint(cr);

  SetColor(cr, kText);
  SetUIFont(cr, kCaptionSize);
  DrawTextLine(cr, mCaption, kPad, kPad, kCaptionHeight);
  SetUIFont(cr);
  int y = kPad + kCaptionHeight + 8;
  for (const std::string& line : mLines)
  {
    DrawTextLine(cr, line, kPad, y, kLineHeight);
    y += kLineHeight;
  }

  if (mField)
  {
    const double w = mWidth - 2 * kPad;
    SetColor(cr, 0xFFFFFF);
    cairo_rectangle(cr, kPad, mFieldTop, w, kFieldHeight);
    cairo_fill(cr);
    SetColor(cr, kFocusRing);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, kPad + 0.5, mFieldTop + 0.5, w - 1, kFieldHeight - 1);
    cairo_stroke(cr);
    // The end of a long path is what the user types at: the text scrolls
    // left to keep the cursor in view.
    const std::string& text = mField->Text();
    const double textX = kPad + 5;
    const double cursorAt = TextWidth(cr, text.substr(0, mField->CursorPos()));
    // The text shifts left only once the cursor passes the inner width: with w − 12 = 316 and the
    // cursor at 350, it shifts by 34.
    const double shift = std::max(0.0, cursorAt - (w - 12));
    cairo_save(cr);
    // The clip keeps the shifted text, selection and cursor inside the field's border.
    cairo_rectangle(cr, kPad + 1, mFieldTop + 1, w - 2, kFieldHeight - 2);
    cairo_clip(cr);
    if (mField->HasSelection())
    {
      const double from = TextWidth(cr, text.substr(0, mField->SelectionStart()));
      const double to = TextWidth(cr, text.substr(0, mField->SelectionEnd()));
      SetColor(cr, kSelection);
      cairo_rectangle(cr, textX + from - shift, mFieldTop + 4, to - from, kFieldHeight - 8);
      cairo_fill(cr);
    }
    SetColor(cr, kText);
    DrawTextLine(cr, text, textX - shift, mFieldTop, kFieldHeight);
    cairo_rectangle(cr, textX + cursorAt - shift, mFieldTop + 4, 1, kFieldHeight - 8);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  int right = mWidth - kPad;
  for (size_t i = mButtons.size(); i-- > 0;)
  {
    const int w = ButtonWidth(cr, mButtons[i].label);
    const double left = right - w;
    SetColor(cr, kButtonFace);
    cairo_rectangle(cr, left, mButtonsTop, w, kButtonHeight);
    cairo_fill(cr);
    // The focused button gets a 2-pixel ring in the focus colour, the others a 1-pixel border.
    SetColor(cr, i == mFocus ? kFocusRing : kBorder);
    cairo_set_line_width(cr, i == mFocus ? 2 : 1);
    cairo_rectangle(cr, left + 1, mButtonsTop + 1, w - 2, kButtonHeight - 2);
    cairo_stroke(cr);
    SetColor(cr, kText);
    DrawTextLine(cr, mButtons[i].label, left + (w - TextWidth(cr, mButtons[i].label)) / 2, mButtonsTop, kButtonHeight);
    right -= w + kButtonGap;
  }

  SetColor(cr, kBorder);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, mWidth - 1, mHeight - 1);
  cairo_stroke(cr);
  EndPaint(cr, *mSurface);
  XFlush(mDisplay);
}

void DialogBox::Press(size_t button)
{
  mResult = mButtons[button].result;
  mDone = true;
}

bool DialogBox::HandleEvent(XEvent& event)
{
  // Events for other windows are declined so the caller can route them elsewhere; once done, this
  // window's events are swallowed.
  if (event.xany.window != mWindow)
    return false;
  if (mDone)
    return true;
  switch (event.type)
  {
    case Expose:
      // A count of 0 marks the last of a run of exposures, so one repaint covers them all.
      if (event.xexpose.count == 0)
        Paint();
      break;
    case ButtonPress:
      if (event.xbutton.button == Button1)
      {
        const int button = ButtonAt(event.xbutton.x, event.xbutton.y);
        if (button >= 0)
          Press(static_cast<size_t>(button));
      }
      break;
    case KeyPress:
    {
      char buffer[16];
      KeySym keysym = NoSymbol;
      XLookupString(&event.xkey, buffer, sizeof(buffer), &keysym, nullptr);
      if (keysym == XK_Escape)
        Press(mCancel);
      else if (keysym == XK_Return || keysym == XK_KP_Enter)
        Press(mField ? mDefault : mFocus);
      else if (mField)
      {
        if (mField->Key(keysym, TextOf(keysym), event.xkey.state) == TextEdit::Action::Changed)
          Paint();
      }
      else if (keysym == XK_Left || keysym == XK_Right || keysym == XK_Tab || keysym == XK_ISO_Left_Tab)
      {
        const bool back = keysym == XK_Left || keysym == XK_ISO_Left_Tab;
        // Adding size − 1 modulo size steps back without going below zero: with 3 buttons and
        // focus 0, (0 + 2) % 3 = 2.
        mFocus = (mFocus + (back ? mButtons.size() - 1 : 1)) % mButtons.size();
        Paint();
      }
      else if (keysym == XK_space)
        Press(mFocus);
      break;
    }
    default:
      break;
  }
  return true;
}

void DialogBox::OnKeyOutside(XEvent& event)
{
  if (event.type != KeyPress || !mWindow)
    return;
  XEvent mine = event;
  // Retargeted to this window so HandleEvent's window check accepts the key.
  mine.xkey.window = mWindow;
  HandleEvent(mine);
}

void DialogBox::Dismiss()
{
  // Dismissing a box still open counts as pressing its cancel button.
  if (!mDone)
    Press(mCancel);
}
} // namespace x11
