/*
 * Lets a host drive a PluginView through three C function tables: the view, content scale and
 * parameter finder interfaces. The tables are built once as constants. Each PluginView holds three
 * faces, each pairing a table with this, and the entries recover the object from the face pointer
 * the host passes as self. Each entry refuses null pointer arguments with kInvalidArgument. It
 * then converts host rectangles and key values and calls the virtual method inside call, so
 * anything thrown becomes kInternalError. resizeView runs in the other direction and asks the host
 * frame, stored by setFrame, for a new size.
 */
#include "VST3PluginView.h"

#include "VST3Interfaces.h"

#include <cstring>
#include <utility>

namespace VST3
{
namespace
{
PluginView* viewOf(void* self)
{
  return abi::ownerOf<PluginView>(self);
}

template <class F>
v3_result call(F&& f) noexcept
{
  // Every table entry that returns a result code goes through here, so an exception never crosses
  // into the host.
  return abi::guarded<v3_result>(kInternalError, std::forward<F>(f));
}

ViewRect fromHost(const v3_view_rect& r)
{
  return ViewRect{r.left, r.top, r.right, r.bottom};
}

void toHost(const ViewRect& r, v3_view_rect& out)
{
  out.left = r.left;
  out.top = r.top;
  out.right = r.right;
  out.bottom = r.bottom;
}

constexpr v3_plugin_view_cpp makeViewVtable()
{
  v3_plugin_view_cpp v{};
  abi::fillUnknown<PluginView>(v);
  v.view.is_platform_type_supported = [](void* self, const char* type) -> v3_result {
    // The type string is checked here so the virtual methods never receive a null type.
    if (!type)
      return kInvalidArgument;
    return call([&] { return viewOf(self)->isPlatformTypeSupported(type); });
  };
  v.view.attached = [](void* self, void* parent, const char* type) -> v3_result {
    if (!type)
      return kInvalidArgument;
    return call([&] { return viewOf(self)->attached(parent, type); });
  };
  v.view.removed = [](void* self) -> v3_result { return call([&] { return viewOf(self)->removed(); }); };
  v.view.on_wheel = [](void* self, float distance) -> v3_result {
    return call([&] { return viewOf(self)->onWheel(distance); });
  };
  v.view.on_key_down = [](void* self, int16_t key, int16_t keyCode, int16_t modifiers) -> v3_result {
    // The key goes through uint16_t so a negative int16_t keeps its bit pattern. For example, -1
    // becomes 0xFFFF rather than being sign-extended.
    return call([&] { return viewOf(self)->onKeyDown(char16_t(uint16_t(key)), keyCode, modifiers); });
  };
  v.view.on_key_up = [](void* self, int16_t key, int16_t keyCode, int16_t modifiers) -> v3_result {
    return call([&] { return viewOf(self)->onKeyUp(char16_t(uint16_t(key)), keyCode, modifiers); });
  };
  v.view.get_size = [](void* self, v3_view_rect* size) -> v3_result {
    if (!size)
      return kInvalidArgument;
    return call([&] {
      // The host's rectangle is copied in, and whatever getSize leaves in r is written back, even
      // when the result is not kOk.
      ViewRect r = fromHost(*size);
      const v3_result result = viewOf(self)->getSize(r);
      toHost(r, *size);
      return result;
    });
  };
  v.view.on_size = [](void* self, v3_view_rect* newSize) -> v3_result {
    if (!newSize)
      return kInvalidArgument;
    return call([&] { return viewOf(self)->onSize(fromHost(*newSize)); });
  };
  v.view.on_focus = [](void* self, v3_bool state) -> v3_result {
    return call([&] { return viewOf(self)->onFocus(state != 0); });
  };
  v.view.set_frame = [](void* self, v3_plugin_frame** frame) -> v3_result {
    return call([&] { return viewOf(self)->setFrame(frame); });
  };
  v.view.can_resize = [](void* self) -> v3_result { return call([&] { return viewOf(self)->canResize(); }); };
  v.view.check_size_constraint = [](void* self, v3_view_rect* rect) -> v3_result {
    if (!rect)
      return kInvalidArgument;
    return call([&] {
      // checkSizeConstraint may adjust r. Writing r back lets the host see the size the view
      // accepts.
      ViewRect r = fromHost(*rect);
      const v3_result result = viewOf(self)->checkSizeConstraint(r);
      toHost(r, *rect);
      return result;
    });
  };
  return v;
}

constexpr v3_plugin_view_content_scale_cpp makeScaleVtable()
{
  v3_plugin_view_content_scale_cpp v{};
  abi::fillUnknown<PluginView>(v);
  v.scale.set_content_scale_factor = [](void* self, float factor) -> v3_result {
    return call([&] { return viewOf(self)->setContentScaleFactor(factor); });
  };
  return v;
}

constexpr v3_plugin_view_parameter_finder_cpp makeFinderVtable()
{
  v3_plugin_view_parameter_finder_cpp v{};
  abi::fillUnknown<PluginView>(v);
  v.finder.find_parameter = [](void* self, int32_t x, int32_t y, v3_param_id* id) -> v3_result {
    if (!id)
      return kInvalidArgument;
    return call([&] {
      uint32_t found = 0;
      const v3_result result = viewOf(self)->findParameter(x, y, found);
      // The host's id is written only on kOk and is left as it was otherwise.
      if (result == kOk)
        *id = found;
      return result;
    });
  };
  return v;
}

// These tables are shared by every PluginView. Only the faces are per object.
constexpr v3_plugin_view_cpp kViewVtable = makeViewVtable();
constexpr v3_plugin_view_content_scale_cpp kScaleVtable = makeScaleVtable();
constexpr v3_plugin_view_parameter_finder_cpp kFinderVtable = makeFinderVtable();
} // namespace

// Each face holds this, and that is how the static table entries find the object the host is
// calling.
PluginView::PluginView(const ViewRect& rect)
  : rect(rect), viewFace{&kViewVtable, this}, scaleFace{&kScaleVtable, this}, finderFace{&kFinderVtable, this}
{
}

v3_plugin_view** PluginView::asPluginView()
{
  // The view face is the pointer the host holds. Query and resizeView hand out this same face, so
  // the host sees one identity.
  return reinterpret_cast<v3_plugin_view**>(&viewFace);
}

int32_t PluginView::queryInterface(const uint8_t* iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  // FUnknown and IPlugView both resolve to viewFace, so querying FUnknown through any face returns
  // the same pointer.
  if (abi::sameId(iid, v3_funknown_iid) || abi::sameId(iid, v3_plugin_view_iid))
    return answer(&viewFace, obj);
  if (abi::sameId(iid, v3_plugin_view_content_scale_iid))
    return answer(&scaleFace, obj);
  if (abi::sameId(iid, v3_plugin_view_parameter_finder_iid))
    return answer(&finderFace, obj);
  // Any other interface ID is left to FObject.
  return FObject::queryInterface(iid, obj);
}

int32_t PluginView::isPlatformTypeSupported(const char*)
{
  return kFalse;
}

int32_t PluginView::attached(void* parentWindow, const char*)
{
  // The parent is stored before the hook runs, so attachedToParent already sees isAttached() as
  // true. removed clears it first, so removedFromParent sees the view as detached.
  parent = parentWindow;
  attachedToParent();
  return kOk;
}

int32_t PluginView::removed()
{
  parent = nullptr;
  removedFromParent();
  return kOk;
}

int32_t PluginView::onWheel(float)
{
  return kFalse;
}

int32_t PluginView::onKeyDown(char16_t, int16_t, int16_t)
{
  return kFalse;
}

int32_t PluginView::onKeyUp(char16_t, int16_t, int16_t)
{
  return kFalse;
}

int32_t PluginView::getSize(ViewRect& size)
{
  size = rect;
  return kOk;
}

int32_t PluginView::onSize(const ViewRect& newSize)
{
  rect = newSize;
  return kOk;
}

int32_t PluginView::onFocus(bool)
{
  return kFalse;
}

int32_t PluginView::setFrame(v3_plugin_frame** newFrame)
{
  // The frame is only stored; no reference is added.
  frame = newFrame;
  return kOk;
}

int32_t PluginView::canResize()
{
  return kFalse;
}

int32_t PluginView::checkSizeConstraint(ViewRect&)
{
  return kOk;
}

int32_t PluginView::setContentScaleFactor(float)
{
  return kOk;
}

int32_t PluginView::findParameter(int32_t, int32_t, uint32_t&)
{
  return kFalse;
}

int32_t PluginView::resizeView(int32_t width, int32_t height)
{
  if (!frame)
    return kFalse;
  // The origin is always (0, 0). Only the width and height come from the caller.
  v3_view_rect r{0, 0, width, height};
  // The view face is passed as the view being resized, the same pointer the host received from
  // createView.
  return abi::vtableOf<v3_plugin_frame_cpp>(frame)->frame.resize_view(frame, asPluginView(), &r);
}
} // namespace VST3
