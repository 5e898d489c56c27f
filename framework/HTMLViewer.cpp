#include "framework/HTMLViewer.h"

#include "framework/ShowURL.h"

#include <QByteArray>
#include <QFile>
#include <QTextBrowser>
#include <QUrl>

#include <cerrno>

namespace fw {

namespace {

// Answers the page's own requests for resources with nothing. The answer
// is an empty byte array, not a null variant: on a null answer the text
// document goes and reads the named local file itself.
class PageView final : public QTextBrowser {
 public:
  QVariant loadResource(int, const QUrl&) override { return QVariant(QByteArray()); }
};

PageView* V(QWidget* w) { return static_cast<PageView*>(w); }

}  // namespace

HTMLViewer::HTMLViewer() : Control(new PageView) {
  auto* view = V(NativeWidget());
  view->setOpenLinks(false);
  view->setOpenExternalLinks(false);
  // Pages come from elsewhere: a link leaves for the user's browser only as
  // a web address, and a link within the page just scrolls to its anchor.
  QObject::connect(view, &QTextBrowser::anchorClicked, view, [view](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
      fw::ShowURL(url.toString().toStdString());
    } else if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
      view->scrollToAnchor(url.fragment());
    }
  });
}

HTMLViewer::~HTMLViewer() { QObject::disconnect(V(NativeWidget()), nullptr, nullptr, nullptr); }

void HTMLViewer::LoadPage(const Ref<FolderItem>& file) {
  if (!file) throw NilObjectException("No page file");
  QFile f(QString::fromStdString(file->NativePath()));
  errno = 0;
  if (!f.open(QIODevice::ReadOnly)) {
    throw HTMLViewerException("The page could not be read: " + file->NativePath(), errno ? errno : -1);
  }
  const QByteArray bytes = f.readAll();
  V(NativeWidget())->setHtml(QString::fromUtf8(bytes));
  DocumentComplete();
}

void HTMLViewer::LoadURL(const std::string& address) {
  const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
  if (url.isLocalFile()) {
    LoadPage(New<FolderItem>(url.toLocalFile().toStdString()));
    return;
  }
  fw::ShowURL(address);
}

void HTMLViewer::FollowLink(const std::string& href) {
  emit V(NativeWidget())->anchorClicked(QUrl(QString::fromStdString(href)));
}

std::string HTMLViewer::PlainText() const { return V(NativeWidget())->toPlainText().toStdString(); }
std::string HTMLViewer::Title() const { return V(NativeWidget())->documentTitle().toStdString(); }

}  // namespace fw
