// Kelva's own bundle as a host opens its editor: the view's interfaces and
// answers, the processor's context requirements, and the view attached,
// removed and attached again in a window of the host's, leaving nothing
// registered on the host's run loop.

#include "config_home.h"
#include "editor_host.h"

using namespace editorhost;

namespace
{
// Reads the first pointer stored in an interface object, which is its method table, so a method
// can be called through it; `object` must point at such an object.
template <class T>
T* tableOf(void* object)
{
  return *static_cast<T**>(object);
}

// Runs every `EditorHost` test step against Kelva's bundle, since `bundle()` is overridden; `home`
// is built before each test body and lives until it ends.
class KelvaEditor : public EditorHost
{
protected:
  std::string bundle() const override { return KELVA_BUNDLE_PATH; }
  ConfigHome home;
};
} // namespace

TEST_F(KelvaEditor, ItsViewEmbedsInX11AtTheInstrumentsSizes)
{
  v3_edit_controller_cpp** controller = plugin->controller();
  ASSERT_NE(controller, nullptr);
  // Kelva's controller is expected to return null for a view asked for by the name "parameters".
  EXPECT_EQ((*controller)->ctrl.create_view(controller, "parameters"), nullptr);

  open();
  auto** view = editor->view();
  EXPECT_EQ((*view)->view.is_platform_type_supported(view, "X11EmbedWindowID"), V3_OK);
  EXPECT_EQ((*view)->view.is_platform_type_supported(view, "NSView"), V3_FALSE);
  EXPECT_EQ((*view)->view.can_resize(view), V3_FALSE);
  EXPECT_EQ(editor->width(), 880);
  EXPECT_EQ(editor->height(), 512);
  // The 2000 by 100 request is expected back as 1760 by 256, twice the 880 width and half the 512
  // height.
  v3_view_rect r{0, 0, 2000, 100};
  EXPECT_EQ((*view)->view.check_size_constraint(view, &r), V3_OK);
  EXPECT_EQ(r.right, 1760);
  EXPECT_EQ(r.bottom, 256);
  // Each interface is released at once with `unref` after a successful query, so this loop only
  // proves that both can be obtained.
  for (const uint8_t* iid : {v3_plugin_view_content_scale_iid, v3_plugin_view_parameter_finder_iid})
  {
    void* face = nullptr;
    ASSERT_EQ((*view)->query_interface(view, iid, &face), V3_OK);
    tableOf<v3_funknown>(face)->unref(face);
  }
  // The result of this query goes unchecked because the loop above has already asserted it
  // succeeds.
  auto* scale = [&] {
    void* face = nullptr;
    (*view)->query_interface(view, v3_plugin_view_content_scale_iid, &face);
    return static_cast<v3_plugin_view_content_scale**>(face);
  }();
  EXPECT_EQ(tableOf<v3_plugin_view_content_scale_cpp>(scale)->scale.set_content_scale_factor(scale, 1.f), V3_OK);
  tableOf<v3_funknown>(scale)->unref(scale);
  std::string error;
  EXPECT_TRUE(editor->screenshot(ArtefactPath("kelva-editor"), error)) << error;
}

TEST_F(KelvaEditor, TheProcessorNamesTheContextItReads)
{
  auto** processor = plugin->processor();
  void* face = nullptr;
  ASSERT_EQ((*processor)->query_interface(processor, v3_process_context_requirements_iid, &face), V3_OK);
  const uint32_t flags =
    tableOf<v3_process_context_requirements_cpp>(face)->req.get_process_context_requirements(face);
  tableOf<v3_funknown>(face)->unref(face);
  // The flags must equal this union of six bits exactly, so any extra or missing bit fails the
  // test.
  EXPECT_EQ(flags, static_cast<uint32_t>(V3_PROCESS_CTX_NEED_PROJECT_TIME | V3_PROCESS_CTX_NEED_BAR_POSITION |
                                         V3_PROCESS_CTX_NEED_CYCLE | V3_PROCESS_CTX_NEED_TEMPO |
                                         V3_PROCESS_CTX_NEED_TIME_SIG | V3_PROCESS_CTX_NEED_TRANSPORT_STATE));
}

TEST_F(KelvaEditor, TheViewClosesAndOpensAgainCleanly)
{
  // Three full cycles of open, detach, attach and reset, with the loop's handler, timer and
  // reference counts checked after each, so that something left behind by one cycle fails in that
  // round.
  for (int i = 0; i < 3; ++i)
  {
    open();
    ASSERT_TRUE(editor->detach());
    ASSERT_TRUE(editor->attach());
    loop.runFor(100);
    editor.reset();
    EXPECT_EQ(loop.eventHandlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.referenceCount(), 0u);
  }
}
