/*
 * Builds and edits a popup menu's item list, with every insertion going through Insert, which
 * picks the position. Items own their submenus, so clearing or destroying a menu frees its whole
 * subtree. Index lookups return null, or empty text, outside the item range.
 */
#include "IPopupMenu.h"

#include <strings.h>

IPopupMenu::Item::Item(const char* text, int flags, int tag) : mText(text ? text : ""), mFlags(flags), mTag(tag) {}

IPopupMenu::Item::Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mSubmenu(submenu) {}

IPopupMenu::IPopupMenu(const char* rootTitle, int prefix, bool canMultiCheck, std::initializer_list<const char*> items)
  : mRootTitle(rootTitle ? rootTitle : ""), mPrefix(prefix), mCanMultiCheck(canMultiCheck)
{
  for (const char* text : items)
    AddItem(text);
}

IPopupMenu::Item* IPopupMenu::Insert(std::unique_ptr<Item> item, int index)
{
  // kAppend, and any other negative or out-of-range index, means the end.
  size_t at = mItems.size();
  if (index == kAlphabetical)
  {
    at = 0;
    // Stops at the first item that sorts after the new text, so equal texts go after the existing
    // ones. For items "bass" and "Drums", both "cello" and "BASS" land at index 1.
    while (at < mItems.size() && strcasecmp(mItems[at]->GetText(), item->GetText()) <= 0)
      ++at;
  }
  else if (index >= 0 && static_cast<size_t>(index) < mItems.size())
    at = static_cast<size_t>(index);
  return mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(item))->get();
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, int flags)
{
  return Insert(std::make_unique<Item>(text, flags), index);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu)
{
  return AddItem(text, kAppend, submenu);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, IPopupMenu* submenu)
{
  return Insert(std::make_unique<Item>(text, submenu), index);
}

IPopupMenu::Item* IPopupMenu::AddSeparator(int index)
{
  return Insert(std::make_unique<Item>("", kSeparator, -1), index);
}

void IPopupMenu::Clear()
{
  mItems.clear();
  // Resets the choice so GetChosenItem returns null until a new choice is made.
  mChosenItemIdx = -1;
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) const
{
  if (index < 0 || index >= NItems())
    return nullptr;
  return mItems[static_cast<size_t>(index)].get();
}

IPopupMenu* IPopupMenu::GetSubmenu(int index) const
{
  const Item* item = GetItem(index);
  return item ? item->GetSubmenu() : nullptr;
}

const char* IPopupMenu::GetItemText(int index) const
{
  const Item* item = GetItem(index);
  return item ? item->GetText() : "";
}
