// Menus, text fields, the host's parameter menu, message boxes, file prompts
// and the browser, as controls ask for them.

#include <cstring>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"
#include "IKitParameter.h"

// Enum parameters, and bool parameters that have display texts, get a menu of those texts; every
// other parameter gets a text field prefilled with its current display string. A negative valIdx,
// or a control with no parameter at that index, opens nothing.
void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* param = control.GetParam(valIdx);
  if (valIdx < 0 || !param)
    return;
  // A bool with the display texts "Off" and "On" gets a two-item menu, while a bool with none gets
  // a text field.
  const bool listed = param->Type() == IParam::kTypeEnum ||
                      (param->Type() == IParam::kTypeBool && param->NDisplayTexts() > 0);
  if (listed)
  {
    // mPromptMenu is shared by every prompt, so items left from the last menu are removed first.
    mPromptMenu.Clear();
    mPromptMenu.SetRootTitle(param->GetName());
    const double current = param->Value();
    for (int i = 0; i < param->NDisplayTexts(); ++i)
    {
      double value = 0.;
      const char* text = param->GetDisplayTextAtIdx(i, &value);
      // Only an item whose value is exactly equal to the current value is checked.
      mPromptMenu.AddItem(text, IPopupMenu::kAppend, value == current ? IPopupMenu::kChecked : 0);
    }
    CreatePopupMenu(control, mPromptMenu, bounds, valIdx);
  }
  else
  {
    std::string current;
    param->GetDisplay(current, false);
    CreateTextEntry(control, control.GetText(), bounds, current.c_str(), valIdx);
  }
}

// Returns the menu holding the chosen item, as given by the platform, or null when a menu is
// already open.
IPopupMenu* IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  // One modal menu at a time: a second request while one is up is refused.
  if (mInPopup)
    return nullptr;
  ReleaseMouseCapture(&control);
  mInPopup = &control;
  mPopupValIdx = valIdx;
  IPopupMenu* chosen = mPlatform->CreatePlatformPopupMenu(menu, bounds);
  // If something cleared mInPopup while the platform call ran, the selection was already
  // delivered, and this step is skipped so it is delivered only once.
  if (mInPopup == &control)
    SetControlValueAfterPopupMenu(chosen);
  return chosen;
}

void IGraphics::SetControlValueAfterPopupMenu(IPopupMenu* menu)
{
  IControl* control = mInPopup;
  if (!control)
    return;
  // Cleared before the callbacks run, so a callback can open another menu without being refused.
  mInPopup = nullptr;
  if (menu && menu->GetFunction())
    menu->GetFunction()(menu);
  // The control is told even when menu is null, for example when nothing was chosen.
  control->OnPopupMenuSelection(menu, mPopupValIdx);
  // Balances the begin of the mouse down that opened the menu.
  EndGesture(*control);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str,
                                int valIdx)
{
  // A new field closes any open one first, ending its gesture without applying its text.
  if (mInTextEntry)
  {
    mPlatform->EndPlatformTextEntry();
    DismissTextEntry();
  }
  ReleaseMouseCapture(&control);
  mInTextEntry = &control;
  mTextEntryValIdx = valIdx;
  // kNoParameter is passed when the control has no parameter at valIdx.
  const int paramIdx = control.GetParam(valIdx) ? control.GetParamIdx(valIdx) : IControl::kNoParameter;
  mPlatform->CreatePlatformTextEntry(paramIdx, text, bounds, control.GetTextEntryLength(), str ? str : "");
  control.SetDirty(false);
}

void IGraphics::SetControlValueAfterTextEdit(const char* str)
{
  IControl* control = mInTextEntry;
  if (!control)
    return;
  mInTextEntry = nullptr;
  const int valIdx = mTextEntryValIdx;
  const IParam* param = valIdx >= 0 ? control->GetParam(valIdx) : nullptr;
  // Without a parameter, the control gets the raw string; otherwise the string is parsed to a
  // value, normalized and set as user input. A null str counts as "".
  if (!param)
    control->OnTextEntryCompletion(str ? str : "", valIdx);
  else
    control->SetValueFromUserInput(param->ToNormalized(param->StringToValue(str ? str : "")), valIdx);
  EndGesture(*control);
  control->SetDirty(false);
}

// Ends the field and its gesture without applying any text.
void IGraphics::DismissTextEntry()
{
  IControl* control = mInTextEntry;
  if (!control)
    return;
  mInTextEntry = nullptr;
  EndGesture(*control);
  control->SetDirty(false);
}

// Keeps only digits and signs, plus "." for double parameters, stopping at length characters (no
// limit when length is 0 or less). For a double with length 4, typing "1a2.5e9" gives "12.5".
// Without a parameter, the text is returned unchanged.
std::string IGraphics::FilterTextEntry(int paramIdx, int length, std::string_view typed) const
{
  const IParam* param = mDelegate.GetParam(paramIdx);
  if (!param)
    return std::string(typed);
  const char* allowed = param->Type() == IParam::kTypeDouble ? "0123456789.-+" : "0123456789-+";
  std::string accepted;
  for (char c : typed)
  {
    if (length > 0 && static_cast<int>(accepted.size()) >= length)
      break;
    // The '\0' test is needed because strchr matches the terminator of allowed.
    if (c != '\0' && std::strchr(allowed, c))
      accepted += c;
  }
  return accepted;
}

void IGraphics::PopupHostContextMenuForParam(IControl& control, int paramIdx, float x, float y)
{
  mPromptMenu.Clear();
  control.CreateContextMenu(mPromptMenu);
  // The control fills the menu first, then the delegate gets the position multiplied by
  // mDrawScale.
  mDelegate.PopupHostContextMenuForParam(control, paramIdx, mPromptMenu, x * mDrawScale, y * mDrawScale);
}

EMsgBoxResult IGraphics::ShowMessageBox(const char* text, const char* caption, EMsgBoxType type,
                                        const MsgBoxCompletionHandlerFunc& completion)
{
  ReleaseMouseCapture();
  const EMsgBoxResult result = mPlatform->ShowMessageBox(text ? text : "", caption ? caption : "", type);
  // The completion runs before returning, with the same result that is returned.
  if (completion)
    completion(result);
  return result;
}

bool IGraphics::PromptForFile(std::string& fileName, std::string& path, EFileAction action, const char* extension,
                              const IFileDialogCompletionHandlerFunc& completion)
{
  ReleaseMouseCapture();
  const bool chosen = mPlatform->PromptForFile(fileName, path, action, extension ? extension : "");
  // The completion runs only when the platform reports a file as chosen.
  if (chosen && completion)
    completion(fileName, path);
  return chosen;
}

bool IGraphics::OpenURL(const char* url)
{
  // A null or empty URL returns false without calling the platform.
  return url && *url && mPlatform->OpenURL(url);
}
