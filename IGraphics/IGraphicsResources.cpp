// Bitmaps and fonts: where their files are found, the scale each bitmap is
// made for, and the process-wide caches every editor and every plug-in
// instance share.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "IGraphics.h"
#include "IGraphicsDrawing.h"
#include "IKitPaths.h"

namespace
{
// Decoded images by (resource name, scale) and fonts by id. An image file is
// read once however many editors open; the entries live while any graphics
// context exists and are freed with the last one, so that a closed plug-in
// does not keep its images in the host's memory.
struct ResourceCaches
{
  // Guards the maps, the count and every whole loading operation.
  std::recursive_mutex lock;
  int liveContexts = 0;
  std::map<std::pair<std::string, int>, std::shared_ptr<const APIBitmap>> bitmaps;
  std::map<std::string, std::shared_ptr<const APIFont>> fonts;
};

ResourceCaches& Caches()
{
  static ResourceCaches caches;
  return caches;
}

bool IsFile(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The text after the last "." (all of it when there is none).
std::string ExtensionOf(const std::string& name)
{
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The name without its extension, and the extension with its dot.
std::pair<std::string, std::string> SplitExtension(const std::string& name)
{
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Scales to try for a target: the target, 3, then downwards (target 1: 1, 3,
// 2; target 2: 2, 3, 1; target 3: 3, 2, 1).
std::vector<int> CandidateScales(int target)
{
  std::vector<int> scales{target};
  if (target != 3)
    scales.push_back(3);
  for (int s = 3; s >= 1; --s)
    if (std::find(scales.begin(), scales.end(), s) == scales.end())
      scales.push_back(s);
  return scales;
}
} // namespace

void RetainResourceCaches()
{
  std::lock_guard<std::recursive_mutex> lock(Caches().lock);
  ++Caches().liveContexts;
}

void ReleaseResourceCaches()
{
  ResourceCaches& caches = Caches();
  decltype(caches.bitmaps) bitmaps;
  decltype(caches.fonts) fonts;
  {
    std::lock_guard<std::recursive_mutex> lock(caches.lock);
    if (--caches.liveContexts > 0)
      return;
    bitmaps.swap(caches.bitmaps);
    fonts.swap(caches.fonts);
  }
  // Freed outside the lock: a back end's destructor must not be able to
  // dead-lock against a loader.
}

void IGraphics::SetResourceLocations(std::string bundleResourcesPath, std::string sharedResourcesSubPath)
{
  mBundleResourcesPath = std::move(bundleResourcesPath);
  mSharedResourcesSubPath = std::move(sharedResourcesSubPath);
}

bool IGraphics::BitmapExtSupported(const char* extension)
{
  const std::string ext = Lower(extension ? extension : "");
  return ext.find("png") != std::string::npos || ext.find("jpg") != std::string::npos ||
         ext.find("jpeg") != std::string::npos;
}

int IGraphics::LocateResource(const char* fileName, const char* extension, std::string& path) const
{
  const std::string name = fileName ? fileName : "";
  const std::string ext = extension ? extension : "";
  if (name.empty())
    return 0;
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::string stem = SplitExtension(base).first;

  if (!mBundleResourcesPath.empty() && Lower(ExtensionOf(base)) == Lower(ext))
  {
    const std::string candidate = mBundleResourcesPath + "/" + stem + "." + ext;
    if (IsFile(candidate))
    {
      path = candidate;
      return 1;
    }
  }
  const std::string music = UserMusicPath();
  if (!music.empty() && !mSharedResourcesSubPath.empty())
  {
    const std::string candidate = music + "/" + mSharedResourcesSubPath + "/Resources/" + stem + "." + ext;
    if (IsFile(candidate))
    {
      path = candidate;
      return 2;
    }
  }
  if (IsFile(name))
  {
    path = name;
    return 3;
  }
  return 0;
}

int IGraphics::SearchImageResource(const char* name, const char* extension, std::string& path, int targetScale,
                                   int& foundScale) const
{
  const auto [stem, dotExtension] = SplitExtension(name ? name : "");
  for (int scale : CandidateScales(targetScale))
  {
    const std::string candidate =
      scale == 1 ? std::string(name) : stem + "@" + std::to_string(scale) + "x" + dotExtension;
    if (const int location = LocateResource(candidate.c_str(), extension, path))
    {
      foundScale = scale;
      return location;
    }
  }
  return 0;
}

std::shared_ptr<const APIBitmap> IGraphics::SearchBitmapInCache(const std::string& name, int targetScale,
                                                                int& foundScale)
{
  ResourceCaches& caches = Caches();
  for (int scale : CandidateScales(targetScale))
  {
    const auto found = caches.bitmaps.find({name, scale});
    if (found != caches.bitmaps.end())
    {
      foundScale = scale;
      return found->second;
    }
  }
  return nullptr;
}

std::shared_ptr<const APIBitmap> IGraphics::ScaleBitmap(const std::shared_ptr<const APIBitmap>& image,
                                                        const std::string& name, int targetScale)
{
  std::shared_ptr<const APIBitmap> scaled = GetDrawing().ScaleAPIBitmap(*image, targetScale);
  if (scaled)
    Caches().bitmaps[{name, targetScale}] = scaled;
  return scaled;
}

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  const std::string resource = name ? name : "";
  if (targetScale <= 0)
    targetScale = static_cast<int>(std::ceil(mScreenScale));
  // Images are made for scales 1 to 3; a denser screen takes the 3x ones.
  targetScale = std::clamp(targetScale, 1, 3);

  ResourceCaches& caches = Caches();
  std::lock_guard<std::recursive_mutex> lock(caches.lock);
  const auto cached = caches.bitmaps.find({resource, targetScale});
  if (cached != caches.bitmaps.end())
    return IBitmap(cached->second, nStates, framesAreHorizontal, resource);

  const std::string ext = ExtensionOf(resource);
  if (resource.empty() || !BitmapExtSupported(ext.c_str()))
  {
    fprintf(stderr, "Cannot load image \"%s\": not a PNG or JPEG file name\n", resource.c_str());
    return IBitmap();
  }

  std::string path;
  int foundScale = 0;
  std::shared_ptr<const APIBitmap> image;
  bool decoded = false;
  if (SearchImageResource(resource.c_str(), ext.c_str(), path, targetScale, foundScale))
  {
    const auto other = caches.bitmaps.find({resource, foundScale});
    if (foundScale != targetScale && other != caches.bitmaps.end())
      image = other->second;
    else
    {
      image = GetDrawing().LoadAPIBitmap(path, foundScale);
      decoded = true;
    }
  }
  else
    image = SearchBitmapInCache(resource, targetScale, foundScale);

  if (!image)
  {
    if (!decoded)
      fprintf(stderr, "Cannot load image \"%s\": file not found\n", resource.c_str());
    return IBitmap();
  }
  // A copy made for the target is cached; an image decoded only to make it
  // is not.
  if (image->Scale() != targetScale)
    image = ScaleBitmap(image, resource, targetScale);
  else if (decoded)
    caches.bitmaps[{resource, targetScale}] = image;
  return IBitmap(image, nStates, framesAreHorizontal, resource);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& bitmap)
{
  if (bitmap.GetResourceName().empty())
    return bitmap;
  return LoadBitmap(bitmap.GetResourceName().c_str(), bitmap.N(), bitmap.GetFramesAreHorizontal(),
                    static_cast<int>(std::ceil(mScreenScale)));
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  const std::string id = fontID ? fontID : "";
  ResourceCaches& caches = Caches();
  std::lock_guard<std::recursive_mutex> lock(caches.lock);
  if (caches.fonts.count(id))
    return true;
  const std::string name = fileName ? fileName : "";
  std::string path;
  if (!LocateResource(name.c_str(), ExtensionOf(name).c_str(), path))
  {
    fprintf(stderr, "Cannot load font \"%s\": file not found\n", name.c_str());
    return false;
  }
  std::shared_ptr<const APIFont> font = GetDrawing().LoadAPIFont(path);
  if (!font)
    return false;
  caches.fonts[id] = std::move(font);
  return true;
}

const APIFont* IGraphics::FindFont(const std::string& fontID) const
{
  ResourceCaches& caches = Caches();
  std::lock_guard<std::recursive_mutex> lock(caches.lock);
  const auto found = caches.fonts.find(fontID);
  if (found != caches.fonts.end())
    return found->second.get();
  // A style naming a font nobody loaded still shows its text, in the font
  // the editor did load.
  return caches.fonts.empty() ? nullptr : caches.fonts.begin()->second.get();
}
