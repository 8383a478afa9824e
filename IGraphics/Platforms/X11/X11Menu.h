#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "X11Modal.h"
#include "X11Surface.h"

class IPopupMenu;

namespace x11
{
// A popup menu drawn by us: one override-redirect window per open level, with
// separators, check marks, disabled items and submenus, kept on the screen.
// While it is up it holds the pointer and the keyboard: the arrow keys move,
// Right and Left open and close submenus, Enter or a click chooses, Escape
// or a click outside dismisses. A menu taller than the screen is laid out in
// columns. Main thread.
class PopupMenu : public ModalClient
{
public:
  // Opens below the anchor rectangle (root coordinates), or above it when
  // there is no room below.
  PopupMenu(Display* display, IPopupMenu& menu, int anchorX, int anchorY, int anchorH);
  // Closes every level and lets the pointer and the keyboard go.
  ~PopupMenu() override;
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Shows the first level and takes the pointer and the keyboard.
  void Open();

  bool HandleEvent(XEvent& event) override;
  void OnClickOutside() override { Dismiss(); }
  void OnKeyOutside(XEvent& event) override
  {
    if (event.type == KeyPress && !mDone)
      OnKey(event.xkey);
  }
  void Dismiss() override;
  bool Done() const override { return mDone; }

  // The menu that holds the chosen item, with its chosen index set; null
  // when the menu was dismissed.
  IPopupMenu* Result() const { return mResult; }

private:
  struct Row
  {
    int x = 0;
    int top = 0;
    int height = 0;
    bool selectable = false;
  };

  struct Level
  {
    IPopupMenu* menu = nullptr;
    Window window = 0;
    std::unique_ptr<WindowSurface> surface;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int columnWidth = 0;
    std::vector<Row> rows;
    int highlighted = -1;
  };

  // Lays out `menu` and shows it at (x, y), moved to stay on the screen;
  // `besideX` is the left edge of the level it opens from (for a submenu
  // that must open to the left), or -1.
  void OpenLevel(IPopupMenu& menu, int x, int y, int flipY, int besideX);
  void CloseLevelsFrom(size_t depth);
  void Paint(Level& level);
  // The level and row under a root point; false when outside every level.
  bool Hit(int rootX, int rootY, int& levelIdx, int& rowIdx) const;
  void Highlight(size_t levelIdx, int rowIdx);
  // Chooses the row, or opens its submenu.
  void Activate(size_t levelIdx, int rowIdx, bool fromKeyboard);
  void OpenSubmenu(size_t levelIdx, int rowIdx, bool highlightFirst);
  int NextSelectable(const Level& level, int from, int step) const;
  void OnMotion(int rootX, int rootY);
  void OnKey(XKeyEvent& key);

  Display* mDisplay;
  IPopupMenu& mMenu;
  int mAnchorX;
  int mAnchorY;
  int mAnchorH;
  std::vector<Level> mLevels;
  bool mGrabbedPointer = false;
  bool mGrabbedKeyboard = false;
  // The release of the click that opened the menu chooses nothing; a
  // release after a press inside, or after the pointer picked an item, does.
  bool mArmed = false;
  bool mDone = false;
  IPopupMenu* mResult = nullptr;
};
} // namespace x11
