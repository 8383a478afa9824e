#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "IGraphicsStructs.h"
#include "X11Modal.h"
#include "X11Surface.h"
#include "X11TextEdit.h"

namespace x11
{
// ---- Dialogs as child processes ----

enum class DialogTool
{
  Zenity,
  KDialog,
};

// The full path of `program` on PATH, or empty.
std::string FindProgram(const char* program);
// The desktop's dialog program: zenity, else kdialog; nullopt when neither
// is installed.
std::optional<DialogTool> FindDialogTool();

// The argument vectors (program first) and how to read the answers. No
// argument ever passes through a shell.
std::vector<std::string> MessageBoxCommand(DialogTool tool, const std::string& text, const std::string& caption,
                                           EMsgBoxType type);
EMsgBoxResult MessageBoxAnswer(DialogTool tool, EMsgBoxType type, int exitCode, const std::string& output);
// For EFileAction::Save with an empty extension the dialog chooses a folder.
std::vector<std::string> FileDialogCommand(DialogTool tool, EFileAction action, const std::string& folder,
                                           const std::string& fileName, const std::string& extension);
// The chosen path from the program's output; nullopt when it was cancelled.
std::optional<std::string> FileDialogAnswer(int exitCode, const std::string& output);

// A program running with its output read through a pipe, as a modal client:
// done when it has exited. Dismissing it ends it.
class ChildProcess : public ModalClient
{
public:
  ChildProcess() = default;
  // Ends the program when it still runs.
  ~ChildProcess() override;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (found on PATH) with stdin from /dev/null; false when it
  // could not be started.
  bool Start(const std::vector<std::string>& argv);
  // The descriptor to watch while it runs; -1 once its output has ended.
  int OutputFD() const { return mOutput; }
  // Reads what is there; at the end of the output, waits for the exit.
  void OnReadable();

  bool HandleEvent(XEvent&) override { return false; }
  void Dismiss() override;
  bool Done() const override { return mDone; }

  // The exit status (-1 when it did not exit normally) and its output.
  int ExitCode() const { return mExitCode; }
  const std::string& Output() const { return mOut; }

private:
  void Reap();

  pid_t mPid = -1;
  int mOutput = -1;
  bool mDone = false;
  int mExitCode = -1;
  std::string mOut;
};

// Starts `argv` and leaves it running on its own: the browser opened for an
// address is not ours to wait for. Children that have ended are collected on
// later calls.
bool LaunchDetached(const std::vector<std::string>& argv);

// ---- Dialogs drawn by us, where no dialog program is installed ----

// A modal box centred on a point of the screen: a caption, wrapped text, an
// optional one-line field and a row of buttons. Enter presses the default
// button, Escape the cancel button; with no field, Left and Right move
// between the buttons. Main thread.
class DialogBox : public ModalClient
{
public:
  struct Button
  {
    std::string label;
    int result;
  };

  DialogBox(Display* display, std::string caption, std::string text, std::vector<Button> buttons,
            int defaultButton, int cancelButton, std::optional<std::string> field, int centreX, int centreY);
  ~DialogBox() override;
  DialogBox(const DialogBox&) = delete;
  DialogBox& operator=(const DialogBox&) = delete;

  // Shows the box and takes the pointer and the keyboard.
  void Open();

  bool HandleEvent(XEvent& event) override;
  void OnKeyOutside(XEvent& event) override;
  void Dismiss() override;
  bool Done() const override { return mDone; }

  // The pressed button's result.
  int Result() const { return mResult; }
  // The field's text (empty without a field).
  std::string FieldText() const { return mField ? mField->Text() : std::string(); }
  Window GetWindow() const { return mWindow; }

private:
  void Layout();
  void Paint();
  void Press(size_t button);
  int ButtonAt(int x, int y) const;

  Display* mDisplay;
  std::string mCaption;
  std::vector<std::string> mLines;
  std::string mText;
  std::vector<Button> mButtons;
  size_t mDefault;
  size_t mCancel;
  size_t mFocus;
  std::unique_ptr<TextEdit> mField;
  int mCentreX;
  int mCentreY;
  Window mWindow = 0;
  std::unique_ptr<WindowSurface> mSurface;
  int mWidth = 0;
  int mHeight = 0;
  int mFieldTop = 0;
  int mButtonsTop = 0;
  bool mGrabbedPointer = false;
  bool mGrabbedKeyboard = false;
  bool mDone = false;
  int mResult = 0;
};
} // namespace x11
