/*
 * Fake host-side VST3 objects that tests hand to the plug-in support layer as raw ABI pointers,
 * each recording what the plug-in did in plain public fields for the test to read. Most derive
 * from HostObject, which builds the FUnknown part of a static constexpr function table once per
 * type; the constructor then stores that table's address, and every callback recovers the fake by
 * casting its `self` argument back. ComponentHandler instead carries four faces, each a table
 * pointer plus a back-pointer, so one handler can hand out a distinct pointer per interface.
 * WithRunLoop wraps another fake and swaps in a copied table whose query also answers for a
 * RunLoop.
 */
#pragma once

// Host-side objects for testing the support layer the way a host drives it:
// each is a C object whose first word points to its table of functions, built
// from the ABI's composite structs, and counts the references it is given.

#include "VST3Interfaces.h"
#include "VST3Strings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakes
{
// Common part of every fake: the table pointer first, then the count of
// references the plug-in holds (the test owns the object itself).
template <class Self, class Table>
struct HostObject
{
  // Must stay the first data member: as() and every callback treat the object's own address as a
  // pointer to this field.
  const Table* table = nullptr;
  // Raised by a successful query_interface or by ref, lowered by unref; nothing is deleted at
  // zero, so a test can read the count to check that the plug-in balanced its references.
  int refs = 0;

  // Valid because the pointer a callback receives is the address handed out by as(), which is the
  // object itself.
  static Self& of(void* self) { return *static_cast<Self*>(self); }

  // Gives the object in the pointer-to-table form ABI calls expect, for example v3_bstream** for a
  // MemoryStream.
  template <class T>
  T** as()
  {
    return reinterpret_cast<T**>(this);
  }

  // FUnknown: answers FUnknown and the IDs in Self::ids.
  static constexpr void fillUnknown(v3_funknown& v)
  {
    // Self's own IDs are tried first, then FUnknown; a hit returns the same address and counts one
    // reference, a miss clears *obj.
    v.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
      // IDs are compared as 16 raw bytes; ids() builds a fresh vector on each query.
      for (const uint8_t* id : Self::ids())
        if (std::memcmp(iid, id, 16) == 0)
        {
          *obj = self;
          ++of(self).refs;
          return V3_OK;
        }
      if (std::memcmp(iid, v3_funknown_iid, 16) == 0)
      {
        *obj = self;
        ++of(self).refs;
        return V3_OK;
      }
      *obj = nullptr;
      // No reference is counted on failure.
      return V3_NO_INTERFACE;
    };
    // Both return the count after the change, cast to uint32_t.
    v.ref = [](void* self) -> uint32_t { return uint32_t(++of(self).refs); };
    v.unref = [](void* self) -> uint32_t { return uint32_t(--of(self).refs); };
  }
};

// A byte stream over a vector, with knobs for the faults hosts show.
struct MemoryStream : HostObject<MemoryStream, VST3::abi::bstream_cpp>
{
  // Writes past the end grow it; reads never shrink it.
  std::vector<uint8_t> data;
  // Can be moved past data.size() by seek; a read there delivers nothing because the remaining
  // count is clamped to 0.
  int64_t position = 0;
  // Most bytes one read delivers (hosts deliver in pieces).
  int32_t maxPerRead = 1 << 30;
  // Every read reports an error (while still delivering its bytes).
  bool readsReportError = false;
  // Reads report this many more bytes than they delivered.
  int32_t overReport = 0;
  // Counts every read call, including ones that deliver nothing.
  int reads = 0;

  static std::vector<const uint8_t*> ids() { return {v3_bstream_iid}; }

  MemoryStream()
  {
    // Captureless lambdas convert to function pointers, which lets the whole table be built once
    // as a constexpr value shared by all streams.
    static constexpr VST3::abi::bstream_cpp kTable = [] {
      VST3::abi::bstream_cpp v{};
      fillUnknown(v);
      v.stream.read = [](void* self, void* buffer, int32_t size, int32_t* bytesRead) -> v3_result {
        MemoryStream& s = of(self);
        ++s.reads;
        const int64_t left = int64_t(s.data.size()) - s.position;
        // Delivers the least of what is left, what was asked and maxPerRead: with 10 bytes,
        // position 8 and size 4, left is 2 so n is 2; with maxPerRead 3 and position 0, n is 3.
        const int32_t n = int32_t(std::max<int64_t>(0, std::min<int64_t>({left, size, s.maxPerRead})));
        // Nothing is copied at or past the end, so the buffer keeps its old contents.
        if (n > 0)
          std::memcpy(buffer, s.data.data() + s.position, size_t(n));
        s.position += n;
        // overReport is added only when bytes were delivered, so at the end the reported count
        // stays 0; with n 3 and overReport 2 the reader is told 5.
        if (bytesRead)
          *bytesRead = n + (n > 0 ? s.overReport : 0);
        // The position has already moved when an error is reported.
        return s.readsReportError ? V3_FALSE : V3_OK;
      };
      v.stream.write = [](void* self, void* buffer, int32_t size, int32_t* written) -> v3_result {
        MemoryStream& s = of(self);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Growing value-initialises the new bytes, so a write after seeking past the end leaves a
        // zero gap: 2 bytes, position 5, write 3 gives 8 bytes with bytes 2 to 4 zero.
        if (s.data.size() < size_t(s.position) + size_t(size))
          s.data.resize(size_t(s.position) + size_t(size));
        std::memcpy(s.data.data() + s.position, bytes, size_t(size));
        s.position += size;
        if (written)
          *written = size;
        return V3_OK;
      };
      v.stream.seek = [](void* self, int64_t pos, int32_t mode, int64_t* result) -> v3_result {
        MemoryStream& s = of(self);
        // Any mode other than set or current counts from the end: 10 bytes, end mode, pos -4 gives
        // 6.
        const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? s.position : int64_t(s.data.size());
        // A negative target is refused and leaves the position unchanged; a target past the end is
        // accepted.
        if (base + pos < 0)
          return V3_INVALID_ARG;
        s.position = base + pos;
        if (result)
          *result = s.position;
        return V3_OK;
      };
      v.stream.tell = [](void* self, int64_t* pos) -> v3_result {
        *pos = of(self).position;
        return V3_OK;
      };
      return v;
    }();
    table = &kTable;
  }

  v3_bstream** get() { return as<v3_bstream>(); }
};

// A host application with a name.
struct HostApplication : HostObject<HostApplication, v3_host_application_cpp>
{
  // Copied out by get_name on every call.
  std::u16string name;

  static std::vector<const uint8_t*> ids() { return {v3_host_application_iid}; }

  explicit HostApplication(std::u16string n) : name(std::move(n))
  {
    static constexpr v3_host_application_cpp kTable = [] {
      v3_host_application_cpp v{};
      fillUnknown(v);
      v.app.get_name = [](void* self, v3_str_128 out) -> v3_result {
        // copyUTF16 writes into the caller's 128-unit buffer.
        VST3::copyUTF16(of(self).name, out, 128);
        return V3_OK;
      };
      // Declines every class, clearing *obj, so the plug-in receives no host-created objects.
      v.app.create_instance = [](void*, v3_tuid, v3_tuid, void** obj) -> v3_result {
        *obj = nullptr;
        return V3_NOT_IMPLEMENTED;
      };
      return v;
    }();
    table = &kTable;
  }

  v3_funknown** get() { return as<v3_funknown>(); }
};

// A context menu that records what is added to it.
struct ContextMenu : HostObject<ContextMenu, VST3::abi::context_menu_cpp>
{
  // One add_item call; the target pointer is kept as given, with no reference taken.
  struct Entry
  {
    std::u16string name;
    int32_t tag;
    int32_t flags;
    VST3::abi::context_menu_target** target;
  };
  std::vector<Entry> entries;
  // Stay -1 until popup is called.
  int popupX = -1;
  int popupY = -1;
  // When set, popping up chooses the entry with this tag, as a user would.
  int32_t chooseOnPopup = -1;

  static std::vector<const uint8_t*> ids() { return {VST3::abi::context_menu_iid}; }

  ContextMenu()
  {
    static constexpr VST3::abi::context_menu_cpp kTable = [] {
      VST3::abi::context_menu_cpp v{};
      fillUnknown(v);
      v.menu.get_item_count = [](void* self) -> int32_t { return int32_t(of(self).entries.size()); };
      // Only adding, counting and popping up are modelled; get_item and remove_item report not
      // implemented.
      v.menu.get_item = [](void*, int32_t, VST3::abi::context_menu_item*,
                           VST3::abi::context_menu_target***) -> v3_result { return V3_NOT_IMPLEMENTED; };
      v.menu.add_item = [](void* self, const VST3::abi::context_menu_item* item,
                           VST3::abi::context_menu_target** target) -> v3_result {
        // The item's 128-unit name field is converted with fromUTF16.
        of(self).entries.push_back({VST3::fromUTF16(item->name, 128), item->tag, item->flags, target});
        return V3_OK;
      };
      v.menu.remove_item = [](void*, const VST3::abi::context_menu_item*,
                              VST3::abi::context_menu_target**) -> v3_result { return V3_NOT_IMPLEMENTED; };
      // Records the position, then executes every entry whose tag equals chooseOnPopup and that
      // has a target; with the default -1 nothing runs unless an entry was added with tag -1.
      v.menu.popup = [](void* self, int32_t x, int32_t y) -> v3_result {
        ContextMenu& m = of(self);
        m.popupX = x;
        m.popupY = y;
        for (const Entry& entry : m.entries)
          if (entry.tag == m.chooseOnPopup && entry.target)
            (*reinterpret_cast<VST3::abi::context_menu_target_cpp**>(entry.target))
              ->target.execute_menu_item(entry.target, entry.tag);
        return V3_OK;
      };
      return v;
    }();
    table = &kTable;
  }
};

// A component handler with all its interfaces (or only the first), which
// records every call as a line of text.
struct ComponentHandler
{
  // One face per interface, each pointing back to the handler.
  struct Face
  {
    // Table first, so a Face's address is itself an interface pointer; owner leads back to the
    // handler.
    const void* table = nullptr;
    int refs = 0;
    ComponentHandler* owner = nullptr;
  };
  static Face& face(void* self) { return *static_cast<Face*>(self); }
  static ComponentHandler& owner(void* self) { return *face(self).owner; }

  // Answer, in order, IComponentHandler (and FUnknown), IComponentHandler2, IComponentHandler3 and
  // IUnitHandler.
  Face first;
  Face second;
  Face third;
  Face unit;
  // Clearing one makes query refuse that interface, as a host offering only some of them would;
  // set before the handler is handed out.
  bool offersGroups = true;
  bool offersMenus = true;
  bool offersUnits = true;
  // One line per call, e.g. perform_edit(5, 0.5) records "perform 5 0.500000", since
  // std::to_string prints doubles with six decimals.
  std::vector<std::string> calls;
  // The single menu every create_context_menu returns, so entries from successive menus accumulate
  // in it.
  ContextMenu menu;
  v3_plugin_view** menuView = nullptr;
  // Stays 0xFFFFFFFF until a menu is created, and is set to it again when one is created without a
  // parameter.
  uint32_t menuParam = 0xFFFFFFFF;

  // All four tables share one query, so any face can reach any other.
  template <class Table>
  static constexpr void fillUnknown(Table& v)
  {
    v.query_interface = &ComponentHandler::query;
    v.ref = [](void* self) -> uint32_t { return uint32_t(++face(self).refs); };
    v.unref = [](void* self) -> uint32_t { return uint32_t(--face(self).refs); };
  }

  ComponentHandler()
  {
    // Back-pointers are set before any face can be queried.
    first.owner = second.owner = third.owner = unit.owner = this;
    static constexpr VST3::abi::component_handler_cpp kFirst = [] {
      VST3::abi::component_handler_cpp v{};
      fillUnknown(v);
      v.handler.begin_edit = [](void* self, v3_param_id id) -> v3_result {
        // record returns V3_OK, so every recorded call reports success.
        return owner(self).record("begin " + std::to_string(id));
      };
      v.handler.perform_edit = [](void* self, v3_param_id id, double value) -> v3_result {
        return owner(self).record("perform " + std::to_string(id) + " " + std::to_string(value));
      };
      v.handler.end_edit = [](void* self, v3_param_id id) -> v3_result {
        return owner(self).record("end " + std::to_string(id));
      };
      v.handler.restart_component = [](void* self, int32_t flags) -> v3_result {
        return owner(self).record("restart " + std::to_string(flags));
      };
      return v;
    }();
    static constexpr VST3::abi::component_handler2_cpp kSecond = [] {
      VST3::abi::component_handler2_cpp v{};
      fillUnknown(v);
      // The flag value is dropped; set_dirty(true) and set_dirty(false) both record "dirty".
      v.handler2.set_dirty = [](void* self, v3_bool) -> v3_result { return owner(self).record("dirty"); };
      v.handler2.request_open_editor = [](void* self, const char*) -> v3_result {
        return owner(self).record("open editor");
      };
      v.handler2.start_group_edit = [](void* self) -> v3_result { return owner(self).record("start group"); };
      v.handler2.finish_group_edit = [](void* self) -> v3_result { return owner(self).record("finish group"); };
      return v;
    }();
    static constexpr VST3::abi::component_handler3_cpp kThird = [] {
      VST3::abi::component_handler3_cpp v{};
      fillUnknown(v);
      // Records the view and parameter, counts one reference on the menu and returns it.
      v.handler3.create_context_menu = [](void* self, v3_plugin_view** view,
                                          const v3_param_id* id) -> VST3::abi::context_menu** {
        ComponentHandler& h = owner(self);
        h.menuView = view;
        h.menuParam = id ? *id : 0xFFFFFFFF;
        ++h.menu.refs;
        return h.menu.as<VST3::abi::context_menu>();
      };
      return v;
    }();
    static constexpr VST3::abi::unit_handler_cpp kUnit = [] {
      VST3::abi::unit_handler_cpp v{};
      fillUnknown(v);
      v.unit.notify_unit_selection = [](void* self, int32_t id) -> v3_result {
        return owner(self).record("unit " + std::to_string(id));
      };
      v.unit.notify_program_list_change = [](void* self, int32_t list, int32_t program) -> v3_result {
        return owner(self).record("program list " + std::to_string(list) + " " + std::to_string(program));
      };
      return v;
    }();
    first.table = &kFirst;
    second.table = &kSecond;
    third.table = &kThird;
    unit.table = &kUnit;
  }
  // The faces point back at this object, so a copy's faces would still lead to the original.
  ComponentHandler(const ComponentHandler&) = delete;

  // Every face answers for every interface the handler offers.
  static v3_result query(void* self, const v3_tuid iid, void** obj)
  {
    // The owner comes from whichever face was queried; the answer does not depend on it.
    ComponentHandler& h = owner(self);
    Face* found = nullptr;
    // FUnknown maps to the first face, so that face is the handler's identity.
    if (std::memcmp(iid, v3_component_handler_iid, 16) == 0 || std::memcmp(iid, v3_funknown_iid, 16) == 0)
      found = &h.first;
    else if (h.offersGroups && std::memcmp(iid, v3_component_handler2_iid, 16) == 0)
      found = &h.second;
    else if (h.offersMenus && std::memcmp(iid, VST3::abi::component_handler3_iid, 16) == 0)
      found = &h.third;
    else if (h.offersUnits && std::memcmp(iid, VST3::abi::unit_handler_iid, 16) == 0)
      found = &h.unit;
    *obj = found;
    if (!found)
      return V3_NO_INTERFACE;
    // The reference lands on the face returned, not the one queried; totalRefs sums them all.
    ++found->refs;
    return V3_OK;
  }

  v3_result record(std::string call)
  {
    calls.push_back(std::move(call));
    return V3_OK;
  }

  int totalRefs() const { return first.refs + second.refs + third.refs + unit.refs; }
  // The first face doubles as the IComponentHandler pointer passed to the plug-in.
  v3_component_handler** get() { return reinterpret_cast<v3_component_handler**>(&first); }
};
// The events of one process call.
struct EventList : HostObject<EventList, v3_event_list_cpp>
{
  std::vector<v3_event> events;

  static std::vector<const uint8_t*> ids() { return {v3_event_list_iid}; }

  EventList()
  {
    static constexpr v3_event_list_cpp kTable = [] {
      v3_event_list_cpp v{};
      fillUnknown(v);
      v.list.get_event_count = [](void* self) -> uint32_t { return uint32_t(of(self).events.size()); };
      // An index outside the list returns V3_INVALID_ARG and leaves *event untouched.
      v.list.get_event = [](void* self, int32_t index, v3_event* event) -> v3_result {
        EventList& l = of(self);
        if (index < 0 || size_t(index) >= l.events.size())
          return V3_INVALID_ARG;
        *event = l.events[size_t(index)];
        return V3_OK;
      };
      v.list.add_event = [](void* self, v3_event* event) -> v3_result {
        // The event is copied by value.
        of(self).events.push_back(*event);
        return V3_OK;
      };
      return v;
    }();
    table = &kTable;
  }

  v3_event_list** get() { return as<v3_event_list>(); }
};

// The points of one parameter.
struct ParamValueQueue : HostObject<ParamValueQueue, v3_param_value_queue_cpp>
{
  v3_param_id id = 0;
  // Offsets and values in the order added, with no sorting or merging.
  std::vector<std::pair<int32_t, double>> points;

  static std::vector<const uint8_t*> ids() { return {v3_param_value_queue_iid}; }

  explicit ParamValueQueue(v3_param_id parameter) : id(parameter)
  {
    static constexpr v3_param_value_queue_cpp kTable = [] {
      v3_param_value_queue_cpp v{};
      fillUnknown(v);
      v.queue.get_param_id = [](void* self) -> v3_param_id { return of(self).id; };
      v.queue.get_point_count = [](void* self) -> int32_t { return int32_t(of(self).points.size()); };
      v.queue.get_point = [](void* self, int32_t index, int32_t* offset, double* value) -> v3_result {
        ParamValueQueue& q = of(self);
        if (index < 0 || size_t(index) >= q.points.size())
          return V3_INVALID_ARG;
        *offset = q.points[size_t(index)].first;
        *value = q.points[size_t(index)].second;
        return V3_OK;
      };
      v.queue.add_point = [](void* self, int32_t offset, double value, int32_t* index) -> v3_result {
        ParamValueQueue& q = of(self);
        // Appends even at an offset already present; the third point added reports index 2.
        q.points.emplace_back(offset, value);
        *index = int32_t(q.points.size()) - 1;
        return V3_OK;
      };
      return v;
    }();
    table = &kTable;
  }
};

// The parameter changes of one process call.
struct ParamChanges : HostObject<ParamChanges, v3_param_changes_cpp>
{
  // Held through unique_ptr so queue addresses handed to the plug-in stay valid while the vector
  // grows.
  std::vector<std::unique_ptr<ParamValueQueue>> queues;

  static std::vector<const uint8_t*> ids() { return {v3_param_changes_iid}; }

  ParamChanges()
  {
    static constexpr v3_param_changes_cpp kTable = [] {
      v3_param_changes_cpp v{};
      fillUnknown(v);
      v.changes.get_param_count = [](void* self) -> int32_t { return int32_t(of(self).queues.size()); };
      v.changes.get_param_data = [](void* self, int32_t index) -> v3_param_value_queue** {
        ParamChanges& c = of(self);
        if (index < 0 || size_t(index) >= c.queues.size())
          return nullptr;
        return c.queues[size_t(index)]->as<v3_param_value_queue>();
      };
      // Reuses the queue already made for an id, else appends one: adding ids 5, 9, 5 yields
      // indexes 0, 1, 0.
      v.changes.add_param_data = [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
        ParamChanges& c = of(self);
        for (size_t i = 0; i < c.queues.size(); ++i)
          if (c.queues[i]->id == *id)
          {
            *index = int32_t(i);
            return c.queues[i]->as<v3_param_value_queue>();
          }
        c.queues.push_back(std::make_unique<ParamValueQueue>(*id));
        *index = int32_t(c.queues.size()) - 1;
        return c.queues.back()->as<v3_param_value_queue>();
      };
      return v;
    }();
    table = &kTable;
  }

  v3_param_changes** get() { return as<v3_param_changes>(); }
};

// An attribute list. `sizeInCharacters` makes getString read its size
// argument as a count of UTF-16 units instead of bytes, as some hosts do.
struct AttributeList : HostObject<AttributeList, v3_attribute_list_cpp>
{
  // Keys are copied from the C strings the plug-in passes; tests fill these maps directly.
  std::map<std::string, int64_t> ints;
  std::map<std::string, double> floats;
  std::map<std::string, std::u16string> strings;
  std::map<std::string, std::vector<uint8_t>> binaries;
  bool sizeInCharacters = false;

  static std::vector<const uint8_t*> ids() { return {v3_attribute_list_iid}; }

  AttributeList()
  {
    static constexpr v3_attribute_list_cpp kTable = [] {
      v3_attribute_list_cpp v{};
      fillUnknown(v);
      v.attrlist.set_int = [](void* self, const char* key, int64_t value) -> v3_result {
        // Setting a key again overwrites it.
        of(self).ints[key] = value;
        return V3_OK;
      };
      v.attrlist.get_int = [](void* self, const char* key, int64_t* value) -> v3_result {
        AttributeList& a = of(self);
        auto found = a.ints.find(key);
        if (found == a.ints.end())
          return V3_FALSE;
        *value = found->second;
        return V3_OK;
      };
      v.attrlist.set_float = [](void* self, const char* key, double value) -> v3_result {
        of(self).floats[key] = value;
        return V3_OK;
      };
      v.attrlist.get_float = [](void* self, const char* key, double* value) -> v3_result {
        AttributeList& a = of(self);
        auto found = a.floats.find(key);
        if (found == a.floats.end())
          return V3_FALSE;
        *value = found->second;
        return V3_OK;
      };
      // Only reads of strings and binaries are modelled; their setters report not implemented.
      v.attrlist.set_string = [](void*, const char*, const int16_t*) -> v3_result { return V3_NOT_IMPLEMENTED; };
      v.attrlist.get_string = [](void* self, const char* key, int16_t* out, uint32_t size) -> v3_result {
        AttributeList& a = of(self);
        auto found = a.strings.find(key);
        if (found == a.strings.end())
          return V3_FALSE;
        // A size of 10 means 5 units when read as bytes, 10 when read as characters.
        const size_t units = a.sizeInCharacters ? size : size / 2;
        // Fills every unit it was allowed, as a careless host might.
        const std::u16string& text = found->second;
        // Text "ab" with 5 units writes a, b, filler, filler, then 0 into the third unit; "abcdef"
        // with 4 units writes a, b, c and a 0 in the last, cut short.
        for (size_t i = 0; i + 1 < units; ++i)
          out[i] = i < text.size() ? int16_t(text[i]) : int16_t(0x7777);
        // A size of 0 writes nothing yet still returns V3_OK.
        if (units > 0)
          out[std::min(units - 1, text.size())] = 0;
        return V3_OK;
      };
      v.attrlist.set_binary = [](void*, const char*, const void*, uint32_t) -> v3_result {
        return V3_NOT_IMPLEMENTED;
      };
      v.attrlist.get_binary = [](void* self, const char* key, const void** data, uint32_t* size) -> v3_result {
        AttributeList& a = of(self);
        auto found = a.binaries.find(key);
        if (found == a.binaries.end())
          return V3_FALSE;
        *data = found->second.data();
        *size = uint32_t(found->second.size());
        return V3_OK;
      };
      return v;
    }();
    table = &kTable;
  }

  v3_attribute_list** get() { return as<v3_attribute_list>(); }
};

// A plug frame that records resize requests and answers them with onSize,
// as hosts do.
struct PlugFrame : HostObject<PlugFrame, v3_plugin_frame_cpp>
{
  v3_plugin_view** resizedView = nullptr;
  v3_view_rect requested{};
  int resizes = 0;

  static std::vector<const uint8_t*> ids() { return {v3_plugin_frame_iid}; }

  PlugFrame()
  {
    static constexpr v3_plugin_frame_cpp kTable = [] {
      v3_plugin_frame_cpp v{};
      fillUnknown(v);
      v.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
        PlugFrame& f = of(self);
        f.resizedView = view;
        f.requested = *rect;
        ++f.resizes;
        // The view's on_size runs before resize_view returns, with the same rect, and its result
        // is passed back to the plug-in.
        return VST3::abi::vtableOf<v3_plugin_view_cpp>(view)->view.on_size(view, rect);
      };
      return v;
    }();
    table = &kTable;
  }

  v3_plugin_frame** get() { return as<v3_plugin_frame>(); }
};

// A host run loop that records what is registered and fires it on demand.
struct RunLoop : HostObject<RunLoop, v3_run_loop_cpp>
{
  struct Entry
  {
    void* handler;
    // A file descriptor for event handlers, the interval in milliseconds (cast to int) for timers.
    int fdOrMs;
  };
  std::vector<Entry> handlers;
  std::vector<Entry> timers;
  // References the loop holds on registered handlers and timers; back to 0 once every registration
  // is undone.
  int handlerRefs = 0;

  static std::vector<const uint8_t*> ids() { return {v3_run_loop_iid}; }

  RunLoop()
  {
    static constexpr v3_run_loop_cpp kTable = [] {
      v3_run_loop_cpp v{};
      fillUnknown(v);
      v.loop.register_event_handler = [](void* self, v3_event_handler** h, int fd) -> v3_result {
        // Duplicate registrations are allowed, each adding an entry and a reference.
        VST3::abi::addRefHost(h);
        ++of(self).handlerRefs;
        of(self).handlers.push_back({h, fd});
        return V3_OK;
      };
      v.loop.unregister_event_handler = [](void* self, v3_event_handler** h) -> v3_result {
        return of(self).drop(of(self).handlers, h);
      };
      v.loop.register_timer = [](void* self, v3_timer_handler** h, uint64_t ms) -> v3_result {
        VST3::abi::addRefHost(h);
        ++of(self).handlerRefs;
        of(self).timers.push_back({h, int(ms)});
        return V3_OK;
      };
      v.loop.unregister_timer = [](void* self, v3_timer_handler** h) -> v3_result {
        return of(self).drop(of(self).timers, h);
      };
      return v;
    }();
    table = &kTable;
  }

  // Removes the first matching entry and releases the reference taken at registration; an unknown
  // handler returns V3_INVALID_ARG.
  v3_result drop(std::vector<Entry>& list, void* h)
  {
    for (auto e = list.begin(); e != list.end(); ++e)
      if (e->handler == h)
      {
        list.erase(e);
        --handlerRefs;
        VST3::abi::releaseHost(static_cast<v3_funknown**>(h));
        return V3_OK;
      }
    return V3_INVALID_ARG;
  }
  // As the host's loop does: the handler stays alive while it runs.
  void fireTimer(size_t i)
  {
    // at() throws std::out_of_range for an index with no timer.
    auto** h = static_cast<v3_timer_handler**>(timers.at(i).handler);
    VST3::abi::addRefHost(h);
    VST3::abi::vtableOf<v3_timer_handler_cpp>(h)->timer.on_timer(h);
    VST3::abi::releaseHost(h);
  }
  void fireHandler(size_t i)
  {
    auto** h = static_cast<v3_event_handler**>(handlers.at(i).handler);
    VST3::abi::addRefHost(h);
    // Passes back the descriptor given at registration.
    VST3::abi::vtableOf<v3_event_handler_cpp>(h)->handler.on_fd_is_set(h, handlers.at(i).fdOrMs);
    VST3::abi::releaseHost(h);
  }

  v3_run_loop** get() { return as<v3_run_loop>(); }
};

// A host context or a plug frame that lends its run loop: the object answers
// its own interface and, for IRunLoop, the loop.
template <class Base>
struct WithRunLoop : Base
{
  // Not owned; the RunLoop must outlive this object.
  RunLoop* loop = nullptr;

  template <class... Args>
  explicit WithRunLoop(RunLoop& l, Args&&... args) : Base(std::forward<Args>(args)...), loop(&l)
  {
    using Table = std::remove_const_t<std::remove_pointer_t<decltype(Base::table)>>;
    // One copy per WithRunLoop<Base> type, taken from the table Base's constructor just set, on
    // the first construction.
    static Table table = *Base::table;
    // Kept static so the captureless lambda below can call it.
    static decltype(table.query_interface) baseQuery = Base::table->query_interface;
    table.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
      auto& me = *static_cast<WithRunLoop*>(self);
      if (std::memcmp(iid, v3_run_loop_iid, 16) == 0)
      {
        // The reference is counted on the loop, not on this object.
        ++me.loop->refs;
        *obj = me.loop;
        return V3_OK;
      }
      // Other IDs go to Base's query with the same self, which relies on the Base part sitting at
      // the object's own address.
      return baseQuery(self, iid, obj);
    };
    // Every object of this WithRunLoop type shares the copied table.
    Base::table = &table;
  }
};
} // namespace fakes
