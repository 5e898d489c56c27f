/*
 * Asks the desktop's file manager over the session bus to select an item, and opens the parent
 * folder when that gets no proper reply. A handler set through SetFileManagerRevealer takes the
 * path before either is tried.
 */
#include "framework/FileManager.h"

#include "framework/FolderItem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace fw {

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
std::function<void(const std::string&)>& Revealer() {
  static std::function<void(const std::string&)> revealer;
  return revealer;
}

}  // namespace

bool ShowInFileManager(const FolderItem& item) {
  if (!item.Exists()) return false;
  if (Revealer()) {
    Revealer()(item.NativePath());
    return true;
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(item.NativePath()));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    // Blocks the caller for up to five seconds; an error or a timeout falls through to opening the
    // folder.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
  Ref<FolderItem> folder = item.Parent();
  return folder && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder->NativePath())));
}

void SetFileManagerRevealer(std::function<void(const std::string&)> revealer) { Revealer() = std::move(revealer); }

}  // namespace fw
