// Bitmaps and fonts: which file serves which screen, where files are found,
// the cache every editor shares, and damaged files.

#include <cairo.h>

#include <fstream>

#include "CairoImage.h"
#include "graphics_fixture.h"
#include "temp_home.h"

namespace
{
// A 1-frame image w x h units for `scale`, filled with one colour: the
// colour tells which file an image came from.
void WriteSwatch(const std::string& path, int w, int h, int scale, double red)
{
  cairo_t* cr = panel::Canvas(CAIRO_FORMAT_ARGB32, w, h, scale);
  cairo_set_source_rgb(cr, red, 0.5, 0.25);
  cairo_paint(cr);
  ASSERT_TRUE(panel::SavePNG(panel::Finish(cr), path));
}

// The red channel of an image's first pixel, 0..255.
int RedOf(const IBitmap& bitmap)
{
  const auto* image = dynamic_cast<const CairoBitmap*>(bitmap.GetAPIBitmap());
  if (!image)
    return -1;
  cairo_surface_flush(image->Surface());
  return cairo_image_surface_get_data(image->Surface())[2];
}

std::string Folder(const std::string& name)
{
  const std::string folder = ScratchFolder() + "/" + name;
  std::filesystem::create_directories(folder);
  return folder;
}

// A delegate whose editor looks for resources in `folder` and opens on a
// screen of the given scale.
struct ResourceEditor : TestDelegate
{
  explicit ResourceEditor(const std::string& folder, float screen = 1.f) : TestDelegate(0)
  {
    resources = folder;
    screenScale = screen;
  }
};
} // namespace

TEST(Resources, EachScreenGetsTheBitmapMadeForIt)
{
  // "plain.png" exists at 1x only; "dual.png" also as "dual@2x.png", in
  // another colour.
  const std::string folder = Folder("scales");
  WriteSwatch(folder + "/plain.png", 30, 20, 1, 0.0);
  WriteSwatch(folder + "/dual.png", 30, 20, 1, 0.0);
  WriteSwatch(folder + "/dual@2x.png", 30, 20, 2, 1.0);

  struct Case
  {
    float screen;
    const char* name;
    int scale;       // the image's scale: the screen's, rounded up
    int red;         // 0: made from the 1x file, 255: from the 2x file
  };
  for (const Case& c : {Case{1.f, "plain.png", 1, 0}, Case{1.f, "dual.png", 1, 0}, Case{1.5f, "plain.png", 2, 0},
                        Case{1.5f, "dual.png", 2, 255}, Case{2.f, "plain.png", 2, 0}, Case{2.f, "dual.png", 2, 255},
                        Case{3.f, "plain.png", 3, 0}, Case{3.f, "dual.png", 3, 255}})
  {
    ResourceEditor d(folder, c.screen);
    d.Open();
    const IBitmap bitmap = d.UI().LoadBitmap(c.name);
    ASSERT_TRUE(bitmap.IsValid()) << c.name << " at " << c.screen;
    EXPECT_EQ(bitmap.GetScale(), c.scale) << c.name << " at " << c.screen;
    EXPECT_EQ(bitmap.GetAPIBitmap()->PixelWidth(), 30 * c.scale) << c.name << " at " << c.screen;
    EXPECT_EQ(bitmap.W(), 30) << c.name << " at " << c.screen;
    EXPECT_EQ(RedOf(bitmap), c.red) << c.name << " at " << c.screen;
  }
}

TEST(Resources, AFileIsReadOnceForAllEditorsAndFreedWithTheLast)
{
  const std::string folder = Folder("cache");
  WriteSwatch(folder + "/shared.png", 10, 10, 1, 0.5);
  auto first = std::make_unique<ResourceEditor>(folder);
  auto second = std::make_unique<ResourceEditor>(folder);
  first->Open();
  second->Open();

  std::weak_ptr<const APIBitmap> image = first->UI().LoadBitmap("shared.png").GetSharedAPIBitmap();
  ASSERT_FALSE(image.expired());
  // Gone from the disk, still served to the other editor from the cache.
  std::filesystem::remove(folder + "/shared.png");
  EXPECT_EQ(second->UI().LoadBitmap("shared.png").GetAPIBitmap(), image.lock().get());

  first.reset();
  EXPECT_FALSE(image.expired());
  second.reset();
  EXPECT_TRUE(image.expired());

  // A new editor finds neither the file nor a cached copy.
  ResourceEditor third(folder);
  third.Open();
  EXPECT_FALSE(third.UI().LoadBitmap("shared.png").IsValid());
}

TEST(Resources, DamagedOrUnsupportedImagesGiveAnEmptyBitmapAndALine)
{
  const std::string folder = Folder("damaged");
  std::filesystem::copy_file(std::string(KELVA_TEST_DATA) + "/images/corrupt.jpg", folder + "/corrupt.jpg");
  std::filesystem::copy_file(std::string(KELVA_TEST_DATA) + "/images/truncated.png", folder + "/truncated.png");
  std::ofstream(folder + "/text.png") << "not an image";
  std::filesystem::copy_file(ArtworkFolder() + "/back.jpg", folder + "/CAPS.JPG");
  std::filesystem::copy_file(ArtworkFolder() + "/knob.png", folder + "/knob.gif");

  struct Case
  {
    const char* name;
    bool loads;
    const char* message;
  };
  for (const Case& c : {Case{"corrupt.jpg", false, "corrupt.jpg"}, Case{"truncated.png", false, "truncated.png"},
                        Case{"text.png", false, "neither PNG nor JPEG"}, Case{"missing.png", false, "not found"},
                        Case{"knob.gif", false, "not a PNG or JPEG"}, Case{"CAPS.JPG", true, ""}})
  {
    ResourceEditor d(folder);
    d.Open();
    testing::internal::CaptureStderr();
    const IBitmap bitmap = d.UI().LoadBitmap(c.name);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bitmap.IsValid(), c.loads) << c.name;
    EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
    if (!c.loads)
    {
      // A control made from it has no size and draws nothing.
      EXPECT_EQ(bitmap.W(), 0) << c.name;
      IControl* control = d.UI().AttachControl(new IBitmapControl(5, 5, bitmap));
      EXPECT_TRUE(control->GetRECT().Degenerate()) << c.name;
      d.GetUI()->RedrawCycle();
    }
  }
}

TEST(Resources, FilesAreFoundInTheBundleTheSharedFolderAndByPath)
{
  const std::string bundle = Folder("bundle");
  const std::string shared = gTempHome.path + "/Music/Kelva/Resources";
  std::filesystem::create_directories(shared);
  std::ofstream(bundle + "/inbundle.png") << "x";
  std::ofstream(shared + "/inshared.png") << "x";
  std::ofstream(bundle + "/elsewhere.png") << "x";

  ResourceEditor d(bundle);
  d.Open();
  d.UI().SetResourceLocations(bundle, "Kelva");
  struct Case
  {
    std::string name;
    int location;
    std::string path;
  };
  for (const Case& c : {Case{"inbundle.png", 1, bundle + "/inbundle.png"},
                        Case{"folder/inbundle.png", 1, bundle + "/inbundle.png"},
                        Case{"inshared.png", 2, shared + "/inshared.png"},
                        Case{bundle + "/elsewhere.png", 1, bundle + "/elsewhere.png"},
                        Case{"missing.png", 0, ""}})
  {
    std::string path;
    EXPECT_EQ(d.UI().LocateResource(c.name.c_str(), "png", path), c.location) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
  // A full path outside both folders.
  const std::string outside = Folder("outside") + "/far.png";
  std::ofstream(outside) << "x";
  std::string path;
  EXPECT_EQ(d.UI().LocateResource(outside.c_str(), "png", path), 3);
}

TEST(Resources, FontsLoadFromUsableFilesOnly)
{
  const std::string folder = Folder("fonts");
  std::filesystem::copy_file(RobotoPath(), folder + "/Roboto-Regular.ttf");
  {
    std::ofstream damaged(folder + "/damaged.ttf", std::ios::binary);
    std::ifstream source(RobotoPath(), std::ios::binary);
    std::vector<char> bytes(4096);
    source.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    damaged.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ResourceEditor d(folder);
  d.Open();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(d.UI().LoadFont("broken", "damaged.ttf"));
  EXPECT_FALSE(d.UI().LoadFont("absent", "absent.ttf"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("absent.ttf"), std::string::npos);
  ASSERT_TRUE(d.UI().LoadFont("Roboto-Regular.ttf", "Roboto-Regular.ttf"));

  // Text scales with its size and keeps its centre.
  const IText small(14.f, COLOR_BLACK, "Roboto-Regular.ttf");
  const IText large(28.f, COLOR_BLACK, "Roboto-Regular.ttf");
  IRECT a(0, 0, 200, 40), b(0, 0, 200, 40);
  const float w14 = d.UI().MeasureText(small, "Kelva 1.3.1", a);
  const float w28 = d.UI().MeasureText(large, "Kelva 1.3.1", b);
  EXPECT_GT(w14, 40.f);
  EXPECT_NEAR(w28, 2.f * w14, 0.5f);
  EXPECT_NEAR(a.MW(), 100.f, 0.01f);
  // Invalid UTF-8 is measured, not refused.
  IRECT c(0, 0, 200, 40);
  EXPECT_GT(d.UI().MeasureText(small, "caf\xE9 \xFF", c), 0.f);
}
