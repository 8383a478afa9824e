// What the graphics editor asks of the host: the editor's size limits and the
// host's context menu for a parameter.

#include "IControl.h"
#include "IKitVST3.h"
#include "IPopupMenu.h"
#include "VST3PluginView.h"
#include "VST3Strings.h"

namespace
{
// Hands a chosen entry the editor added to the host's menu to the control
// that asked for the menu. Disarmed when the menu has closed: a host that
// holds on to the target must not reach a control that may be gone by then.
class ControlMenuTarget : public VST3::ContextMenuTarget
{
public:
  explicit ControlMenuTarget(IControl& control) : mControl(&control) {}

  int32_t executeMenuItem(int32_t tag) override
  {
    if (mControl)
      mControl->OnContextSelection(tag);
    return VST3::kOk;
  }
  void Disarm() { mControl = nullptr; }

private:
  IControl* mControl;
};
} // namespace

void IKitVST3::GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const
{
  minWidth = GetMinWidth();
  maxWidth = GetMaxWidth();
  minHeight = GetMinHeight();
  maxHeight = GetMaxHeight();
}

bool IKitVST3::PopupHostContextMenuForParam(IControl& control, int paramIdx, const IPopupMenu& entries, float x,
                                            float y)
{
  if (!mHostView || paramIdx < 0)
    return false;
  const uint32_t id = static_cast<uint32_t>(paramIdx);
  VST3::ContextMenu menu = createContextMenu(mHostView->asPluginView(), &id);
  if (!menu)
    return false;

  auto* target = new ControlMenuTarget(control);
  for (int i = 0; i < entries.NItems(); ++i)
  {
    const IPopupMenu::Item* item = entries.GetItem(i);
    int32_t flags = 0;
    if (item->GetIsSeparator())
      flags |= VST3::ContextMenu::kIsSeparator;
    if (!item->GetEnabled())
      flags |= VST3::ContextMenu::kIsDisabled;
    if (item->GetChecked())
      flags |= VST3::ContextMenu::kIsChecked;
    menu.addItem(VST3::toUTF16(item->GetText()), i, flags, target);
  }
  menu.popup(static_cast<int32_t>(x), static_cast<int32_t>(y));
  target->Disarm();
  target->release();
  return true;
}
