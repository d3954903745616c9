#include "widgets/HelpViewer.h"

#include "widgets/ChmArchive.h"
#include "widgets/HelpBrowser.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTreeWidget>

#include <vector>

namespace tb {

namespace {

// The contents file is HTML with nested lists of "sitemap" objects, each a name and a page.
struct Entry {
    int depth = 0;
    QString name;
    QString local;
};

std::vector<Entry> parseSitemap(const QString& html) {
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*(ul|object|param)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attr(
        QStringLiteral("(name|value)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Entry> entries;
    int depth = 0;
    bool inObject = false;
    Entry current;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString kind = m.captured(2).toLower();
        if (kind == QLatin1String("ul")) {
            depth = closing ? std::max(0, depth - 1) : std::min(depth + 1, 32);
        } else if (kind == QLatin1String("object")) {
            if (!closing) {
                inObject = true;
                current = Entry{std::max(0, depth - 1), {}, {}};
            } else if (inObject) {
                inObject = false;
                if (!current.name.isEmpty())
                    entries.push_back(current);
            }
        } else if (inObject) {
            QString name, value;
            auto a = attr.globalMatch(m.captured(3));
            while (a.hasNext()) {
                const auto am = a.next();
                const QString v = am.captured(2) + am.captured(3) + am.captured(4);
                if (am.captured(1).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                    name = v;
                else
                    value = v;
            }
            QTextDocument unescape;
            unescape.setHtml(value);
            value = unescape.toPlainText();
            if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                current.name = value;
            else if (name.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0)
                current.local = value;
        }
    }
    return entries;
}

} // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Tallowbrook Help"));
    resize(960, 680);

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("tvContents"));
    m_contents->setHeaderHidden(true);
    m_browser = new HelpBrowser;
    m_browser->setObjectName(QStringLiteral("txtPage"));

    auto* splitter = new QSplitter;
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 720});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_contents, &QTreeWidget::itemActivated, this, &HelpViewer::showItem);
    connect(m_contents, &QTreeWidget::itemClicked, this, &HelpViewer::showItem);
}

HelpViewer::~HelpViewer() {
    // The browser must not reach the archive while it is being torn down.
    m_browser->setArchive(nullptr);
}

bool HelpViewer::load(const QString& chmFile) {
    auto archive = std::make_unique<ChmArchive>();
    if (!archive->open(chmFile))
        return false;
    m_browser->setArchive(archive.get());
    m_archive = std::move(archive);
    m_fileName = chmFile;
    fillContents();

    QString first = m_archive->defaultTopic();
    if (first.isEmpty() || m_archive->find(first).isEmpty()) {
        QTreeWidgetItem* top = m_contents->topLevelItemCount() > 0 ? m_contents->topLevelItem(0) : nullptr;
        first = top != nullptr ? top->data(0, Qt::UserRole).toString() : QString();
    }
    if (first.isEmpty())
        first = m_archive->firstWithSuffix(QStringLiteral(".html"));
    if (first.isEmpty())
        first = m_archive->firstWithSuffix(QStringLiteral(".htm"));
    m_browser->clearHistory();
    m_browser->setSource(HelpBrowser::urlOf(first));
    return true;
}

void HelpViewer::fillContents() {
    m_contents->clear();
    const QString hhc = m_archive->firstWithSuffix(QStringLiteral(".hhc"));
    const auto bytes = hhc.isEmpty() ? std::nullopt : m_archive->read(hhc);
    if (!bytes)
        return;
    QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString html = decoder.decode(*bytes);

    std::vector<QTreeWidgetItem*> parents; // parents[d] is the last item at depth d
    for (const Entry& e : parseSitemap(html)) {
        const int depth = std::min<int>(e.depth, static_cast<int>(parents.size()));
        auto* item = depth == 0 ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents[depth - 1]);
        item->setText(0, e.name);
        item->setData(0, Qt::UserRole, e.local);
        parents.resize(depth);
        parents.push_back(item);
    }
    m_contents->expandAll();
}

void HelpViewer::showItem(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    const QString local = item->data(0, Qt::UserRole).toString();
    if (!local.isEmpty())
        m_browser->setSource(HelpBrowser::urlOf(local));
}

} // namespace tb
