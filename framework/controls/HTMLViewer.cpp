#include "framework/controls/HTMLViewer.h"

#include "framework/base/QtText_p.h"
#include "framework/system/ShowURL.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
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

// A link that asks for a window of its own (a target other than this one)
// opens nothing: the text viewer does not keep a link's target, so such a
// link stops being a link before the page is shown; its text stays.
QString WithoutNewWindowLinks(const QString& html) {
  static const QRegularExpression anchor(QStringLiteral("<a\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression target(
      QStringLiteral("\\btarget\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression href(QStringLiteral("\\bhref\\s*="), QRegularExpression::CaseInsensitiveOption);
  QString page;
  qsizetype done = 0;
  for (auto it = anchor.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch tag = it.next();
    QString text = tag.captured();
    if (const QRegularExpressionMatch t = target.match(text); t.hasMatch()) {
      const QString name = (t.captured(1) + t.captured(2) + t.captured(3)).trimmed().toLower();
      if (!name.isEmpty() && name != QLatin1String("_self") && name != QLatin1String("_top") &&
          name != QLatin1String("_parent")) {
        text.replace(href, QStringLiteral("data-new-window-href="));
      }
    }
    page += QStringView(html).mid(done, tag.capturedStart() - done);
    page += text;
    done = tag.capturedEnd();
  }
  page += QStringView(html).mid(done);
  return page;
}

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
      fw::ShowURL(detail::ToStdString(url.toString()));
    } else if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
      view->scrollToAnchor(url.fragment());
    }
  });
}

HTMLViewer::~HTMLViewer() { QObject::disconnect(V(NativeWidget()), nullptr, nullptr, nullptr); }

void HTMLViewer::LoadPage(const Ref<FolderItem>& file) {
  if (!file) throw NilObjectException("No page file");
  QFile f(detail::ToQString(file->NativePath()));
  errno = 0;
  if (!f.open(QIODevice::ReadOnly)) {
    throw HTMLViewerException("The page could not be read: " + file->NativePath(), errno ? errno : -1);
  }
  const QByteArray bytes = f.readAll();
  V(NativeWidget())->setHtml(WithoutNewWindowLinks(detail::ToQString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))));
  DocumentComplete();
}

void HTMLViewer::LoadURL(const std::string& address) {
  const QUrl url = QUrl::fromUserInput(detail::ToQString(address));
  if (url.isLocalFile()) {
    LoadPage(New<FolderItem>(detail::ToStdString(url.toLocalFile())));
    return;
  }
  fw::ShowURL(address);
}

void HTMLViewer::FollowLink(const std::string& href) {
  emit V(NativeWidget())->anchorClicked(QUrl(detail::ToQString(href)));
}

std::vector<std::string> HTMLViewer::Links() const {
  std::vector<std::string> links;
  const QTextDocument* page = V(NativeWidget())->document();
  for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isAnchor() && !format.anchorHref().isEmpty()) links.push_back(detail::ToStdString(format.anchorHref()));
    }
  }
  return links;
}

void HTMLViewer::SetFocus() { V(NativeWidget())->setFocus(Qt::OtherFocusReason); }

std::string HTMLViewer::PlainText() const { return detail::ToStdString(V(NativeWidget())->toPlainText()); }
std::string HTMLViewer::Title() const { return detail::ToStdString(V(NativeWidget())->documentTitle()); }

}  // namespace fw
