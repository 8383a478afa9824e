/*
 * Shows a popup menu and its open submenus as a stack of levels, one X window each, from the first
 * level up to the deepest. OpenLevel measures and lays out a menu's items as rows and places the
 * window on the screen; Paint draws the rows with Cairo. HandleEvent routes each X event to the
 * level whose window received it. Pointer and key events then go through Hit, Highlight,
 * OpenSubmenu and Activate, which either open a deeper level or set mResult and mDone. Open must
 * be called once after construction, and the destructor releases the grabs and destroys every
 * window.
 */
#include "X11Menu.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "IPopupMenu.h"
#include "X11Common.h"

namespace x11
{
namespace
{
// Geometry in pixels.
constexpr int kPadY = 4;
// Both row heights are fixed: item rows are 22 px and separator rows 9 px.
constexpr int kRowHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kCheckColumn = 24;
constexpr int kArrowColumn = 22;
constexpr int kRightPad = 10;
// A column is never narrower than this, even for very short item texts.
constexpr int kMinColumnWidth = 120;
// A submenu overlaps its parent by this much, so that the pointer crosses
// no gap.
constexpr int kSubmenuOverlap = 3;

constexpr unsigned kBackground = 0xF6F6F6;
constexpr unsigned kBorder = 0x8A8A8A;
constexpr unsigned kText = 0x202020;
constexpr unsigned kDisabledText = 0xA2A2A2;
constexpr unsigned kHighlight = 0x3C78D8;
constexpr unsigned kHighlightText = 0xFFFFFF;
constexpr unsigned kSeparator = 0xD2D2D2;

// Motion and button events arrive here once the pointer is over a level, and also through the grab
// once it holds.
constexpr long kLevelEvents =
  ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | EnterWindowMask;

// Selectable rows can be highlighted and chosen. Separators and disabled items can do neither.
bool Selectable(const IPopupMenu::Item& item)
{
  return !item.GetIsSeparator() && item.GetEnabled();
}
} // namespace

// The constructor only stores the anchor; nothing appears on screen until Open.
PopupMenu::PopupMenu(Display* display, IPopupMenu& menu, int anchorX, int anchorY, int anchorH)
  : mDisplay(display), mMenu(menu), mAnchorX(anchorX), mAnchorY(anchorY), mAnchorH(anchorH)
{
}

PopupMenu::~PopupMenu()
{
  // Each grab is released only if Open actually obtained it.
  if (mGrabbedPointer)
    XUngrabPointer(mDisplay, CurrentTime);
  if (mGrabbedKeyboard)
    XUngrabKeyboard(mDisplay, CurrentTime);
  // Destroys every level, deepest first, then flushes so the server removes the windows at once.
  CloseLevelsFrom(0);
  XFlush(mDisplay);
}

void PopupMenu::Open()
{
  // The first level opens below the anchor. The anchor's top is passed as flipY for flipping
  // upward, and besideX of -1 marks it as the first level.
  OpenLevel(mMenu, mAnchorX, mAnchorY + mAnchorH, mAnchorY, -1);
  // A menu without items adds no level. The menu then ends at once, with a null Result and no
  // grab.
  if (mLevels.empty())
  {
    mDone = true;
    return;
  }
  // Grabbed, every pointer and key event comes to the first level's window
  // (positions in root coordinates), so a click anywhere else is seen too.
  // A host that holds a grab of its own leaves the menu working without.
  const Window window = mLevels.front().window;
  // The sync makes sure the server has processed the map request; a grab on a window that is not
  // yet viewable fails.
  XSync(mDisplay, False);
  mGrabbedPointer = XGrabPointer(mDisplay, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  mGrabbedKeyboard = XGrabKeyboard(mDisplay, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  XFlush(mDisplay);
}

void PopupMenu::OpenLevel(IPopupMenu& menu, int x, int y, int flipY, int besideX)
{
  Level level;
  level.menu = &menu;

  int screenW = 0;
  int screenH = 0;
  ScreenSize(mDisplay, screenW, screenH);

  // Widest text, on a scratch surface: the window does not exist yet.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SetUIFont(cr);
  double widest = 0;
  for (int i = 0; i < menu.NItems(); ++i)
    widest = std::max(widest, TextWidth(cr, menu.GetItem(i)->GetText()));
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  // The column fits the check mark column, the widest text, the arrow column and padding. A widest
  // text of 80.3 px gives 24 + 81 + 22 + 10 = 137; a text of 50 px gives 106, which is raised to
  // 120.
  level.columnWidth = std::max(kMinColumnWidth, kCheckColumn + static_cast<int>(std::ceil(widest)) + kArrowColumn + kRightPad);

  // Rows top to bottom, a new column where the screen ends.
  const int maxBottom = std::max(screenH - kPadY, kPadY + kRowHeight);
  int column = 0;
  int top = kPadY;
  int tallest = 0;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item& item = *menu.GetItem(i);
    const int h = item.GetIsSeparator() ? kSeparatorHeight : kRowHeight;
    // A column wraps only if it already holds a row, so a single tall row never leaves an empty
    // column. With screenH 100, maxBottom is 96: rows start at 4, 26, 48 and 70, and the next one
    // (92 + 22 > 96) starts a new column.
    if (top + h > maxBottom && top > kPadY)
    {
      ++column;
      top = kPadY;
    }
    level.rows.push_back({column * level.columnWidth, top, h, Selectable(item)});
    top += h;
    tallest = std::max(tallest, top);
  }
  // An empty menu adds no level; callers detect this by the unchanged size of mLevels.
  if (level.rows.empty())
    return;
  level.width = (column + 1) * level.columnWidth;
  level.height = tallest + kPadY;

  // On the screen: a submenu goes left of its parent when there is no room
  // to the right; the first level goes above its anchor when there is no
  // room below.
  if (x + level.width > screenW)
    x = besideX >= 0 ? besideX - level.width + kSubmenuOverlap : screenW - level.width;
  // Only the first level flips above its anchor, and only if it fits there. Otherwise the level is
  // pinned to the bottom edge and then clamped at 0, so a level wider or taller than the screen
  // starts at its top left.
  if (y + level.height > screenH)
    y = besideX < 0 && flipY - level.height >= 0 ? flipY - level.height : screenH - level.height;
  level.x = std::max(0, x);
  level.y = std::max(0, y);

  level.window = CreatePopupWindow(mDisplay, level.x, level.y, level.width, level.height, kLevelEvents);
  const int screen = DefaultScreen(mDisplay);
  level.surface = std::make_unique<WindowSurface>(mDisplay, level.window, DefaultVisual(mDisplay, screen),
                                                  DefaultDepth(mDisplay, screen), level.width, level.height);
  XMapRaised(mDisplay, level.window);
  // The level is moved into the vector before painting, so Paint works on the stored copy whose
  // surface the vector owns.
  mLevels.push_back(std::move(level));
  Paint(mLevels.back());
}

// Pops levels from the deepest up. Each surface is released before its window is destroyed.
void PopupMenu::CloseLevelsFrom(size_t depth)
{
  while (mLevels.size() > depth)
  {
    Level& level = mLevels.back();
    level.surface.reset();
    XDestroyWindow(mDisplay, level.window);
    mLevels.pop_back();
  }
}

// Row i is drawn from item i: OpenLevel pushes exactly one row per item, in order.
void PopupMenu::Paint(Level& level)
{
  cairo_t* cr = BeginPaint(level.width, level.height);
  SetColor(cr, kBackground);
  cairo_paint(cr);
  SetUIFont(cr);
  for (size_t i = 0; i < level.rows.size(); ++i)
  {
    const Row& row = level.rows[i];
    const IPopupMenu::Item& item = *level.menu->GetItem(static_cast<int>(i));
    const double left = row.x;
    const double width = level.columnWidth;
    if (item.GetIsSeparator())
    {
      SetColor(cr, kSeparator);
      // A separator is a 1 px line across the middle of its row, inset 6 px on each side.
      cairo_rectangle(cr, left + 6, row.top + row.height / 2, width - 12, 1);
      cairo_fill(cr);
      continue;
    }
    // A highlight on a row that cannot be selected is never drawn.
    const bool lit = static_cast<int>(i) == level.highlighted && row.selectable;
    if (lit)
    {
      SetColor(cr, kHighlight);
      cairo_rectangle(cr, left + 2, row.top, width - 4, row.height);
      cairo_fill(cr);
    }
    const unsigned ink = lit ? kHighlightText : (item.GetEnabled() ? kText : kDisabledText);
    SetColor(cr, ink);
    DrawTextLine(cr, item.GetText(), left + kCheckColumn, row.top, row.height);
    if (item.GetChecked())
    {
      const double cx = left + kCheckColumn / 2.0;
      const double cy = row.top + row.height / 2.0;
      cairo_set_line_width(cr, 1.8);
      cairo_move_to(cr, cx - 5, cy);
      cairo_line_to(cr, cx - 1.5, cy + 4);
      cairo_line_to(cr, cx + 5, cy - 4.5);
      cairo_stroke(cr);
    }
    if (item.GetSubmenu())
    {
      const double ax = left + width - kArrowColumn / 2.0 - 2;
      const double cy = row.top + row.height / 2.0;
      cairo_move_to(cr, ax - 2.5, cy - 4.5);
      cairo_line_to(cr, ax + 2.5, cy);
      cairo_line_to(cr, ax - 2.5, cy + 4.5);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  SetColor(cr, kBorder);
  cairo_set_line_width(cr, 1);
  // The half-pixel offset puts the 1 px border on whole pixels, so it stays sharp.
  cairo_rectangle(cr, 0.5, 0.5, level.width - 1, level.height - 1);
  cairo_stroke(cr);
  EndPaint(cr, *level.surface);
}

// Searches the deepest level first, because it lies on top. Padding and empty column space inside
// a level give rowIdx -1 while still returning true.
bool PopupMenu::Hit(int rootX, int rootY, int& levelIdx, int& rowIdx) const
{
  // The deepest level lies on top.
  for (int l = static_cast<int>(mLevels.size()) - 1; l >= 0; --l)
  {
    const Level& level = mLevels[static_cast<size_t>(l)];
    const int x = rootX - level.x;
    const int y = rootY - level.y;
    if (x < 0 || y < 0 || x >= level.width || y >= level.height)
      continue;
    levelIdx = l;
    rowIdx = -1;
    for (size_t r = 0; r < level.rows.size(); ++r)
    {
      const Row& row = level.rows[r];
      if (x >= row.x && x < row.x + level.columnWidth && y >= row.top && y < row.top + row.height)
        rowIdx = static_cast<int>(r);
    }
    return true;
  }
  return false;
}

// Repaints only when the highlight changes. A rowIdx of -1 clears the highlight.
void PopupMenu::Highlight(size_t levelIdx, int rowIdx)
{
  Level& level = mLevels[levelIdx];
  if (level.highlighted == rowIdx)
    return;
  level.highlighted = rowIdx;
  Paint(level);
}

// Steps through the rows, wrapping around, and tries at most n rows. With 5 rows, from 4 with step
// 1 gives row 0; from -1 with step 1 gives the first selectable row. Returns -1 when no row is
// selectable or the level is empty.
int PopupMenu::NextSelectable(const Level& level, int from, int step) const
{
  const int n = static_cast<int>(level.rows.size());
  int i = from;
  for (int tries = 0; tries < n; ++tries)
  {
    i = ((i + step) % n + n) % n;
    if (level.rows[static_cast<size_t>(i)].selectable)
      return i;
  }
  return -1;
}

// When the next level already shows this submenu it is kept rather than reopened, so moving along
// the parent row does not rebuild it.
void PopupMenu::OpenSubmenu(size_t levelIdx, int rowIdx, bool highlightFirst)
{
  Level& level = mLevels[levelIdx];
  IPopupMenu* submenu = level.menu->GetSubmenu(rowIdx);
  if (!submenu)
    return;
  if (mLevels.size() > levelIdx + 1 && mLevels[levelIdx + 1].menu == submenu)
  {
    if (highlightFirst)
      Highlight(levelIdx + 1, NextSelectable(mLevels[levelIdx + 1], -1, 1));
    return;
  }
  CloseLevelsFrom(levelIdx + 1);
  const Row& row = level.rows[static_cast<size_t>(rowIdx)];
  // The submenu overlaps the parent's right edge by kSubmenuOverlap. Subtracting kPadY lines its
  // first row up with the parent row.
  const int x = level.x + row.x + level.columnWidth - kSubmenuOverlap;
  const int y = level.y + row.top - kPadY;
  const int parentX = level.x + row.x;
  OpenLevel(*submenu, x, y, y, parentX);
  // OpenLevel may add nothing for an empty submenu, so the size is checked before highlighting.
  if (highlightFirst && mLevels.size() > levelIdx + 1)
    Highlight(levelIdx + 1, NextSelectable(mLevels[levelIdx + 1], -1, 1));
}

// Padding (-1) and rows that cannot be selected do nothing. A row with a submenu opens it instead
// of choosing, and from the keyboard its first selectable row is highlighted.
void PopupMenu::Activate(size_t levelIdx, int rowIdx, bool fromKeyboard)
{
  if (rowIdx < 0)
    return;
  Level& level = mLevels[levelIdx];
  if (!level.rows[static_cast<size_t>(rowIdx)].selectable)
    return;
  if (level.menu->GetSubmenu(rowIdx))
  {
    OpenSubmenu(levelIdx, rowIdx, fromKeyboard);
    return;
  }
  // Choosing stores the index in the menu that owns the row, which may be a submenu; Result then
  // returns that menu.
  level.menu->SetChosenItemIdx(rowIdx);
  mResult = level.menu;
  mDone = true;
}

// Over padding, a row that cannot be selected, or outside every level, the current highlight and
// open submenus stay as they are.
void PopupMenu::OnMotion(int rootX, int rootY)
{
  int l = -1;
  int r = -1;
  if (!Hit(rootX, rootY, l, r))
    return;
  const size_t levelIdx = static_cast<size_t>(l);
  if (r >= 0 && mLevels[levelIdx].rows[static_cast<size_t>(r)].selectable)
  {
    // Once the pointer has picked an item, the next button release may choose.
    mArmed = true;
    Highlight(levelIdx, r);
    if (mLevels[levelIdx].menu->GetSubmenu(r))
      OpenSubmenu(levelIdx, r, false);
    else
      CloseLevelsFrom(levelIdx + 1);
  }
}

// Keys act on the deepest level only. The unshifted symbol is used, so the modifiers do not change
// what a key does.
void PopupMenu::OnKey(XKeyEvent& key)
{
  const KeySym keysym = XLookupKeysym(&key, 0);
  const size_t deepest = mLevels.size() - 1;
  Level& level = mLevels[deepest];
  switch (keysym)
  {
    case XK_Escape:
      Dismiss();
      break;
    case XK_Down:
    case XK_KP_Down:
      Highlight(deepest, NextSelectable(level, level.highlighted, 1));
      break;
    case XK_Up:
    case XK_KP_Up:
      // With nothing highlighted, Up starts from row 0 and wraps to the last selectable row; Down
      // from -1 reaches the first.
      Highlight(deepest, NextSelectable(level, level.highlighted < 0 ? 0 : level.highlighted, -1));
      break;
    case XK_Home:
      Highlight(deepest, NextSelectable(level, -1, 1));
      break;
    case XK_End:
      Highlight(deepest, NextSelectable(level, 0, -1));
      break;
    case XK_Right:
    case XK_KP_Right:
      if (level.highlighted >= 0 && level.menu->GetSubmenu(level.highlighted))
        OpenSubmenu(deepest, level.highlighted, true);
      break;
    case XK_Left:
    case XK_KP_Left:
      // Left never closes the first level; only Escape or a click outside does.
      if (deepest > 0)
        CloseLevelsFrom(deepest);
      break;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
      Activate(deepest, level.highlighted, true);
      break;
    default:
      break;
  }
}

// Returns whether the event belongs to one of the menu's windows, so that the modal loop can route
// other events elsewhere. Once the menu is done, its events are still claimed but ignored.
bool PopupMenu::HandleEvent(XEvent& event)
{
  Level* target = nullptr;
  for (Level& level : mLevels)
    if (level.window == event.xany.window)
      target = &level;
  if (!target || mDone)
    return target != nullptr;

  switch (event.type)
  {
    case Expose:
      if (event.xexpose.count == 0)
        Paint(*target);
      break;
    case MotionNotify:
    {
      // Only the latest position matters.
      XEvent later;
      // Pending motion events for the same window are dropped in favour of the newest.
      while (XCheckTypedWindowEvent(mDisplay, event.xany.window, MotionNotify, &later))
        event = later;
      OnMotion(event.xmotion.x_root, event.xmotion.y_root);
      break;
    }
    case ButtonPress:
    {
      // Buttons 4 and 5 and above, the wheel under X, are ignored.
      if (event.xbutton.button > Button3)
        break;
      int l = -1;
      int r = -1;
      // A press outside every level dismisses the menu. A press on a submenu row opens the submenu
      // at once, while plain items are chosen only on release.
      if (!Hit(event.xbutton.x_root, event.xbutton.y_root, l, r))
      {
        Dismiss();
        break;
      }
      mArmed = true;
      if (r >= 0 && mLevels[static_cast<size_t>(l)].menu->GetSubmenu(r))
        Activate(static_cast<size_t>(l), r, false);
      break;
    }
    case ButtonRelease:
    {
      // Until a press inside or pointer motion arms the menu, a release (such as the one ending
      // the click that opened it) chooses nothing.
      if (event.xbutton.button > Button3 || !mArmed)
        break;
      int l = -1;
      int r = -1;
      // A release over a submenu row does nothing, because the press already opened it.
      if (Hit(event.xbutton.x_root, event.xbutton.y_root, l, r) && r >= 0 &&
          !mLevels[static_cast<size_t>(l)].menu->GetSubmenu(r))
        Activate(static_cast<size_t>(l), r, false);
      break;
    }
    case KeyPress:
      OnKey(event.xkey);
      break;
    default:
      break;
  }
  return true;
}

// A dismissed menu has a null Result; the windows stay up until the object is destroyed.
void PopupMenu::Dismiss()
{
  mResult = nullptr;
  mDone = true;
}
} // namespace x11
