#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A menu tree: items with text, flags and a tag, each optionally owning a
// submenu. After a choice, the menu that holds the chosen item has its chosen
// index set, and that menu (a submenu when the item sits in one) is what the
// control that opened the menu receives. Main thread.
class IPopupMenu
{
public:
  enum EItemFlags
  {
    kNoFlags = 0,
    kDisabled = 1,
    kChecked = 4,
    kSeparator = 8,
  };

  class Item
  {
  public:
    Item(const char* text, int flags = kNoFlags, int tag = -1);
    // Takes ownership of the submenu.
    Item(const char* text, IPopupMenu* submenu);

    const char* GetText() const { return mText.c_str(); }
    void SetText(const char* text) { mText = text ? text : ""; }
    int GetFlags() const { return mFlags; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return mFlags & kChecked; }
    bool GetIsSeparator() const { return mFlags & kSeparator; }
    void SetEnabled(bool enabled) { SetFlag(kDisabled, !enabled); }
    void SetChecked(bool checked) { SetFlag(kChecked, checked); }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

  private:
    void SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu;
  };

  // Positions for AddItem besides an index.
  static constexpr int kAppend = -1;
  static constexpr int kAlphabetical = -2;

  explicit IPopupMenu(const char* rootTitle = "", int prefix = 0, bool canMultiCheck = false,
                      std::initializer_list<const char*> items = {});

  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Appends at kAppend, inserts in case-insensitive alphabetical order at
  // kAlphabetical, else inserts at the index (an index past the end appends).
  // Returns the new item.
  Item* AddItem(const char* text, int index = kAppend, int flags = kNoFlags);
  // The same with an item that owns `submenu`.
  Item* AddItem(const char* text, IPopupMenu* submenu);
  Item* AddItem(const char* text, int index, IPopupMenu* submenu);
  // An item with empty text, the separator flag and tag -1.
  Item* AddSeparator(int index = kAppend);
  void Clear();

  int NItems() const { return static_cast<int>(mItems.size()); }
  // Null outside the items.
  Item* GetItem(int index) const;
  // The submenu of item `index`, or null.
  IPopupMenu* GetSubmenu(int index) const;
  const char* GetItemText(int index) const;

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

  const char* GetRootTitle() const { return mRootTitle.c_str(); }
  void SetRootTitle(const char* title) { mRootTitle = title ? title : ""; }
  int GetPrefix() const { return mPrefix; }
  bool GetCanMultiCheck() const { return mCanMultiCheck; }

  // Called, when set, with the menu that holds the chosen item.
  void SetFunction(std::function<void(IPopupMenu*)> func) { mFunction = std::move(func); }
  const std::function<void(IPopupMenu*)>& GetFunction() const { return mFunction; }

private:
  Item* Insert(std::unique_ptr<Item> item, int index);

  std::string mRootTitle;
  int mPrefix = 0;
  bool mCanMultiCheck = false;
  int mChosenItemIdx = -1;
  std::vector<std::unique_ptr<Item>> mItems;
  std::function<void(IPopupMenu*)> mFunction;
};
