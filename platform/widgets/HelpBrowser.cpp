/*
 * Feeds a QTextBrowser from an archive: a path becomes a URL of a private scheme, a clicked link
 * is resolved against the current page, and loadResource answers requests for that scheme with
 * bytes read from the archive. The archive is borrowed, so its owner must keep it alive, or set a
 * null one, for as long as pages can load.
 */
#include "widgets/HelpBrowser.h"

#include "widgets/ChmArchive.h"

#include <QDesktopServices>
#include <QStringDecoder>
#include <QTextDocument>

namespace tb {

namespace {
const QString kScheme = QStringLiteral("chm");
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Links inside the help stay here; links out of it (web, mail) go to the desktop's own programs.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::follow);
}

void HelpBrowser::setArchive(const ChmArchive* archive) {
    m_archive = archive;
}

QUrl HelpBrowser::urlOf(const QString& path) {
    QUrl url;
    url.setScheme(kScheme);
    QString p = path;
    QString fragment;
    const qsizetype hash = p.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = p.mid(hash + 1);
        p.truncate(hash);
    }
    // The path is made absolute and the fragment kept apart: "a/b.htm#top" gives the path
    // "/a/b.htm" and the fragment "top".
    url.setPath(p.startsWith(QLatin1Char('/')) ? p : QLatin1Char('/') + p);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

void HelpBrowser::follow(const QUrl& link) {
    const QUrl target = source().resolved(link);
    if (target.scheme() == kScheme)
        setSource(target);
    else if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https") ||
             target.scheme() == QLatin1String("mailto"))
        QDesktopServices::openUrl(target);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != kScheme || m_archive == nullptr)
        return {};
    const auto bytes = m_archive->read(url.path());
    if (!bytes)
        return {};
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
        // Not valid means that the page names an encoding Qt can't convert; it is then read as
        // UTF-8.
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        return QString(decoder.decode(*bytes));
    }
    return *bytes;
}

} // namespace tb
