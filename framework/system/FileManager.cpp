#include "framework/system/FileManager.h"

#include "framework/system/Application.h"
#include "framework/files/FolderItem.h"
#include "framework/base/QtText_p.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace fw {

namespace {

std::function<void(const std::string&)>& Revealer() {
  static std::function<void(const std::string&)> revealer;
  return revealer;
}

// The folder's address is ours, not the toolkit's: its own leaves "[" and
// "]" as they are, where the file manager gets them encoded.
bool OpenFolder(const std::string& path) {
  return !path.empty() && QDesktopServices::openUrl(QUrl(detail::ToQString(FileURI(path)), QUrl::StrictMode));
}

}  // namespace

bool ShowInFileManager(const FolderItem& item, std::function<void()> settled) {
  auto done = [settled] {
    if (settled) Dispatch(settled);
  };
  if (!item.Exists()) {
    done();
    return false;
  }
  if (Revealer()) {
    Revealer()(item.NativePath());
    done();
    return true;
  }
  Ref<FolderItem> parent = item.Parent();
  const std::string folder = parent ? parent->NativePath() : std::string();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    const bool opened = OpenFolder(folder);
    done();
    return opened;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{detail::ToQString(FileURI(item.NativePath()))} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerWaitMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, done] {
    watcher->deleteLater();
    // No answer in time: a file manager took the call and may still show
    // the file; a folder opened now would be a second window.
    if (watcher->isError() && watcher->error().type() != QDBusError::NoReply) Dispatch([&] { OpenFolder(folder); });
    done();
  });
  return true;
}

void SetFileManagerRevealer(std::function<void(const std::string&)> revealer) { Revealer() = std::move(revealer); }

}  // namespace fw
