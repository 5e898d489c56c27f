#include "game/content/Veltane.h"
#include "game/content/Veltane_p.h"

#include "game/content/Error.h"
#include "game/content/Images.h"
#include "game/content/Images_p.h"
#include "game/content/QV_SoundManager.h"

#include "core/FolderItemExtension.h"
#include "sprites/RBGLSpriteCollider.h"
#include "rbgl/OpenAsRBGLFont.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Random.h"
#include "framework/files/RegularFile.h"
#include "framework/sound/Sound.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"

#include <exception>
#include <unordered_map>
#include <utility>

namespace Veltane {

int64_t WindowWidth = 800;
int64_t WindowHeight = 600;

namespace {

// One entry per path as the caller spelled it: a picture, a sound, or a
// remembered nothing (of either kind).
struct CacheEntry {
  fw::Ref<fw::Picture> picture;
  fw::Ref<fw::Sound> sound;
};

struct Module {
  fw::Ref<fw::FolderItem> resourcesOverride;
  std::unordered_map<std::string, CacheEntry> resources;
  // Exists only so that collision boxes are computed while content loads;
  // the box cache it fills serves the sprites later.
  fw::Ref<RBGLSprites::RBGLSpriteCollider> collider;
  std::function<double()> random;
};

Module& State() {
  static Module module;
  return module;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return fw::Lowercase(text.substr(text.size() - suffix.size())) == fw::Lowercase(suffix);
}

bool SafePart(std::string_view part) {
  return part != "." && part != ".." && part.find('\0') == std::string_view::npos;
}

}  // namespace

fw::Ref<fw::FolderItem> Resources() {
  if (State().resourcesOverride) return State().resourcesOverride;
  return FolderItemExtension::GetLocalSupportFileTVX(false, std::vector<std::string>{});
}

void SetResourcesFolder(const fw::Ref<fw::FolderItem>& folder) { State().resourcesOverride = folder; }

fw::Ref<fw::FolderItem> Resource(std::string_view path) {
  fw::Ref<fw::FolderItem> item = Resources();
  if (!item || !item->Exists()) return nullptr;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!SafePart(part)) {
      fw::System::DebugLog("Veltane.Resource refused the path \"" + std::string(path) + "\"");
      return nullptr;
    }
    item = item->Child(std::string(part));
    if (!item || !item->Exists()) return nullptr;
  }
  return item;
}

fw::Ref<fw::Picture> ReadPicture(const fw::Ref<fw::FolderItem>& file, const std::string& path, bool png) {
  // Decoded ahead by the loading screen: the pixels may be ready. One that
  // could not be decoded there is read here again, to say why.
  if (fw::Ref<fw::Picture> ready = fw::Picture::FromDecoded(file->NativePath())) return ready;
  std::string bytes;
  std::exception_ptr cause;
  try {
    bytes = fw::ReadRegularFile(file->NativePath(), kMaxPictureBytes);
  } catch (const fw::RuntimeException& e) {
    fw::System::DebugLog("Veltane.ReadPicture: " + path + " not read: " + e.Message);
    cause = std::current_exception();
  }
  // The bytes stay with the picture: its colours may go once its texture
  // is made.
  fw::Ref<fw::Picture> picture =
      fw::Picture::FromFileData(std::move(bytes), png ? fw::Picture::FormatPNG : std::string_view{});
  if (!picture && png) {
    // A broken picture in the scripts is the content's fault: say which.
    throw Error(Error::ErrorType::Resources, cause, "Couldn't read picture " + path);
  }
  return picture;
}

fw::Ref<fw::Picture> LoadPicture(const std::string& path) {
  Module& m = State();
  if (!m.collider) m.collider = fw::New<RBGLSprites::RBGLSpriteCollider>();
  auto it = m.resources.find(path);
  if (it != m.resources.end()) {
    // Scripts may name one path as a sound and as a picture (an empty music
    // path and an empty backdrop are both the resources folder): a wrong
    // kind costs the picture, never the game.
    if (it->second.sound) fw::System::DebugLog("Veltane.LoadPicture: " + path + " is a sound, no picture");
    return it->second.picture;
  }
  fw::Ref<fw::FolderItem> file = Resource(path);
  if (!file || !file->Exists() || file->IsFolder()) return nullptr;
  fw::Ref<fw::Picture> picture = ReadPicture(file, path, EndsWithNoCase(file->Name(), ".png"));
  m.resources[path] = CacheEntry{picture, nullptr};
  if (!picture) return nullptr;
  fw::Ref<RBGL::RBGLPicture> converted = RBGL::RBGLPicture::From(picture);
  fw::Ref<RBGL::RBGLPicture> mask = converted ? converted->Mask(true) : nullptr;
  if (mask) m.collider->AddBitmap(mask, 127);
  // Most of what the loading screen reads is first drawn levels later. Its
  // colours and mask come back from the file's bytes when something reads
  // them; holding them all until then was a sixth of the menu's memory.
  // The collision shape just traced stays.
  (void)picture->ReleasePixels();
  return picture;
}

fw::Ref<fw::Sound> LoadSound(const std::string& path) {
  Module& m = State();
  auto it = m.resources.find(path);
  if (it != m.resources.end()) {
    if (it->second.picture) fw::System::DebugLog("Veltane.LoadSound: " + path + " is a picture, no sound");
    return it->second.sound;
  }
  fw::Ref<fw::FolderItem> file = Resource(path);
  fw::Ref<fw::Sound> sound;
  if (file && file->Exists() && !file->IsFolder()) sound = fw::Sound::Open(file);
  m.resources[path] = CacheEntry{nullptr, sound};
  return sound;
}

void DecodeAhead(const std::string& path) {
  if (!EndsWithNoCase(path, ".jpg") && !EndsWithNoCase(path, ".png")) return;
  if (State().resources.count(path)) return;
  fw::Ref<fw::FolderItem> file = Resource(path);
  if (!file || !file->Exists() || file->IsFolder()) return;
  fw::Picture::DecodeAhead(file->NativePath(),
                           EndsWithNoCase(file->Name(), ".png") ? fw::Picture::FormatPNG : std::string_view{},
                           kMaxPictureBytes);
}

void Preload(const std::string& path) {
  if (EndsWithNoCase(path, ".wav") || EndsWithNoCase(path, ".mp3")) {
    (void)LoadSound(path);
  } else if (EndsWithNoCase(path, ".jpg") || EndsWithNoCase(path, ".png")) {
    (void)LoadPicture(path);
  } else if (EndsWithNoCase(path, "font")) {
    fw::Ref<fw::FolderItem> folder = Resource(path);
    if (!folder) throw fw::NilObjectException("No font folder " + path);
    RBGL::OpenAsRBGLFontCached(folder, {fw::Variant("SuppressErrors"), fw::Variant(false)});
  }
}

void Log(const Error& error) {
  // A script mistake that the game gets past; whoever edits the scripts
  // finds it in the log.
  fw::System::DebugLog("Veltane.Error " + std::to_string(error.ErrorNumber) + ": " + error.Message);
}

void PlayMusic(const std::string& path, double factor) { QV_SoundManager::PlayMusic(LoadSound(path), factor); }

void PlaySound(const std::string& path, double factor, double x, bool highPriority) {
  QV_SoundManager::PlaySound(LoadSound(path), factor, x, highPriority);
}

double Rnd() {
  if (State().random) {
    double r = State().random();
    // An injected source must still give [0, 1).
    if (!(r >= 0.0)) return 0.0;
    return r < 1.0 ? r : 0.9999999999;
  }
  return fw::Rnd();
}

void SetRandomSource(std::function<double()> source) { State().random = std::move(source); }

void private_ResetCaches() {
  State().resources.clear();
  // The shapes it keeps are the pictures' that were just forgotten.
  State().collider = nullptr;
  Images::private_Reset();
}

}  // namespace Veltane
