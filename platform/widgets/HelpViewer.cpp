/*
 * Builds the help window and runs it on one open archive. load() opens a file, hands it to the
 * browser, fills the contents tree and picks the home page. Tree items and found pages carry their
 * page path in Qt::UserRole, and a click on them, like Home, leads to the browser's setSource with
 * a URL made from such a path. search() keeps no index: it reads the HTML pages from the archive
 * again at each call. The viewer owns the archive and the browser only borrows it, so a change of
 * archive has to reach both.
 */
#include "widgets/HelpViewer.h"

#include "widgets/ChmArchive.h"
#include "widgets/HelpBrowser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tb {

namespace {

// The contents file is HTML with nested lists of "sitemap" objects, each a name and a page.
struct Entry {
    int depth = 0;
    QString name;
    QString local;
};

// Walks the ul, object and param tags in their order and ignores everything between them. The ul
// tags set the depth, an object tag starts an entry, its params fill it, and the closing object
// tag stores it. An object that is never closed is lost.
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
            // Kept within 0 to 32, so surplus closing tags can't make it negative and endless
            // nesting can't make the tree ever deeper.
            depth = closing ? std::max(0, depth - 1) : std::min(depth + 1, 32);
        } else if (kind == QLatin1String("object")) {
            if (!closing) {
                inObject = true;
                // Entries in the outermost list are read at depth 1 and stored as 0, the tree's
                // top level; one outside any list is 0 as well.
                current = Entry{std::max(0, depth - 1), {}, {}};
            } else if (inObject) {
                inObject = false;
                // An object without a name, such as one that holds settings, gives no entry.
                if (!current.name.isEmpty())
                    entries.push_back(current);
            }
        } else if (inObject) {
            QString name, value;
            auto a = attr.globalMatch(m.captured(3));
            while (a.hasNext()) {
                const auto am = a.next();
                // Just one of the three groups matches (double quotes, single quotes or none) and
                // the others are empty, so joining them gives the value.
                const QString v = am.captured(2) + am.captured(3) + am.captured(4);
                if (am.captured(1).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                    name = v;
                else
                    value = v;
            }
            // A text document turns character entities into plain characters, in names and in page
            // paths alike.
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
    // Closing deletes the window, which is what makes the pointer held in HelpWindow.cpp null
    // again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Tallowbrook Help"));
    resize(760, 640);

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("tvContents"));
    m_contents->setHeaderHidden(true);
    m_contents->setAccessibleName(tr("Contents"));
    m_found = new QListWidget;
    m_found->setObjectName(QStringLiteral("lstFound"));
    m_found->setAccessibleName(tr("Pages found"));
    m_side = new QTabWidget;
    m_side->setObjectName(QStringLiteral("tabSide"));
    m_side->addTab(m_contents, tr("Contents"));
    m_side->addTab(m_found, tr("Found"));
    m_browser = new HelpBrowser;
    m_browser->setObjectName(QStringLiteral("txtPage"));
    m_browser->setAccessibleName(tr("Help page"));

    m_back = new QPushButton(tr("&Back"));
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_back->setEnabled(false);
    m_homeButton = new QPushButton(tr("&Home"));
    m_homeButton->setObjectName(QStringLiteral("cmdHome"));
    auto* searchLabel = new QLabel(tr("&Search:"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    m_search->setAccessibleName(tr("Search"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_homeButton);
    bar->addSpacing(12);
    bar->addWidget(searchLabel);
    bar->addWidget(m_search, 1);

    auto* splitter = new QSplitter;
    splitter->addWidget(m_side);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 520});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    connect(m_contents, &QTreeWidget::itemActivated, this, &HelpViewer::showItem);
    connect(m_contents, &QTreeWidget::itemClicked, this, &HelpViewer::showItem);
    connect(m_found, &QListWidget::itemActivated, this, &HelpViewer::showFound);
    connect(m_found, &QListWidget::itemClicked, this, &HelpViewer::showFound);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    // The button starts disabled and then follows the browser's history.
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_homeButton, &QPushButton::clicked, this, &HelpViewer::goHome);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(m_search->text()); });
}

void HelpViewer::goHome() {
    if (!m_home.isEmpty())
        m_browser->setSource(HelpBrowser::urlOf(m_home));
}

// Splits the words at white space and lists each HTML page whose plain text holds them all as
// parts of words: "red fox" also finds a page with "Fred" and "foxes". Without words or an archive
// the list is just emptied and the tab in front stays.
void HelpViewer::search(const QString& words) {
    m_found->clear();
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!m_archive || wanted.isEmpty())
        return;
    for (const QString& page : m_archive->files()) {
        if (!page.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) &&
            !page.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
            continue;
        const auto bytes = m_archive->read(page);
        if (!bytes)
            continue;
        QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        // Searching the laid-out text rather than the source keeps tag names and attributes from
        // matching, and gives the page title as well.
        QTextDocument document;
        document.setHtml(decoder.decode(*bytes));
        const QString text = document.toPlainText();
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&text](const QString& word) {
            return text.contains(word, Qt::CaseInsensitive);
        });
        if (!all)
            continue;
        QString title = document.metaInformation(QTextDocument::DocumentTitle).trimmed();
        auto* item = new QListWidgetItem(title.isEmpty() ? page : title, m_found);
        item->setData(Qt::UserRole, page);
    }
    // This line has no page in Qt::UserRole, so a click on it ends early in showFound().
    if (m_found->count() == 0)
        new QListWidgetItem(tr("No page holds these words."), m_found);
    m_side->setCurrentWidget(m_found);
}

void HelpViewer::showFound(QListWidgetItem* item) {
    const QString page = item ? item->data(Qt::UserRole).toString() : QString();
    if (page.isEmpty())
        return;
    m_browser->setSource(HelpBrowser::urlOf(page));
    // The words found are marked on the page.
    const QStringList wanted = m_search->text().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // find() starts from the cursor and selects one occurrence, of the first word only.
    if (!wanted.isEmpty())
        m_browser->find(wanted.first());
}

void HelpViewer::placeBeside(QWidget* owner) {
    if (!owner)
        return;
    QWidget* top = owner->window();
    QScreen* screen = top->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect main = top->frameGeometry();
    // Never more than about half the screen, so there is room for it beside the program.
    const QSize want = size().boundedTo(QSize(room.width() * 45 / 100, room.height()));
    // Resized first, because the last clamp below reads height() again.
    resize(want);
    QPoint at;
    // right() is the last column inside a rectangle, so the difference is the number of free
    // columns. With the screen ending at 1919 and the program at 1100, 819 are free; a window 760
    // wide fits and starts at 1101.
    if (room.right() - main.right() >= want.width()) {
        at = QPoint(main.right() + 1, main.top());
    } else if (main.left() - room.left() >= want.width()) {
        at = QPoint(main.left() - want.width(), main.top());
    } else {
        // No room beside it: over its right part, below its menu bar, so the menus stay in reach.
        int below = main.top();
        if (auto* mainWindow = qobject_cast<QMainWindow*>(top); mainWindow && mainWindow->menuWidget())
            below = mainWindow->menuWidget()->mapToGlobal(QPoint(0, mainWindow->menuWidget()->height())).y();
        // The window is cut to the rows from the menu bar's lower edge to the bottom of the
        // screen, both included.
        const int tall = std::min(want.height(), room.bottom() - below + 1);
        resize(want.width(), tall);
        // Lines up the right edges: a right edge at 1919 and a width of 760 give 1160, so the
        // window covers 1160 to 1919.
        at = QPoint(std::min(main.right(), room.right()) - want.width() + 1, below);
    }
    // Keeps the window on the screen. The inner max is needed because std::clamp requires its
    // upper bound not to be below the lower one; a window larger than the room then starts at the
    // left or top edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - want.width() + 1)));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height() + 1)));
    move(at);
}

// Members are destroyed before the QWidget base deletes the child widgets, so without this the
// browser would outlive the archive it points to.
HelpViewer::~HelpViewer() {
    // The browser must not reach the archive while it is being torn down.
    m_browser->setArchive(nullptr);
}

bool HelpViewer::load(const QString& chmFile) {
    auto archive = std::make_unique<ChmArchive>();
    if (!archive->open(chmFile))
        return false;
    // The browser gets the new archive before the move below destroys the old one, so it never
    // holds a dangling pointer. Nothing has been changed up to here, which is why a failed open
    // leaves the window as it was.
    m_browser->setArchive(archive.get());
    m_archive = std::move(archive);
    m_fileName = chmFile;
    fillContents();

    // The first page is the archive's default topic if the archive can find it, else the page of
    // the first contents entry, else the first .html file, else the first .htm file.
    QString first = m_archive->defaultTopic();
    if (first.isEmpty() || m_archive->find(first).isEmpty()) {
        QTreeWidgetItem* top = m_contents->topLevelItemCount() > 0 ? m_contents->topLevelItem(0) : nullptr;
        first = top != nullptr ? top->data(0, Qt::UserRole).toString() : QString();
    }
    if (first.isEmpty())
        first = m_archive->firstWithSuffix(QStringLiteral(".html"));
    if (first.isEmpty())
        first = m_archive->firstWithSuffix(QStringLiteral(".htm"));
    m_home = first;
    m_browser->setSource(HelpBrowser::urlOf(first));
    // Back must not lead to pages of the file shown before.
    m_browser->clearHistory();
    return true;
}

// Needs m_archive to be set. The tree is emptied first, so a file without readable contents shows
// an empty one.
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
        // An entry can be at most one level below the one before it. Depths 0 and 2 in a row
        // become 0 and 1, so parents[depth - 1] exists whenever it is used.
        const int depth = std::min<int>(e.depth, static_cast<int>(parents.size()));
        auto* item = depth == 0 ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents[depth - 1]);
        item->setText(0, e.name);
        item->setData(0, Qt::UserRole, e.local);
        // Forgets the items at this depth and deeper, so that later entries hang below the new
        // item and not below an earlier branch.
        parents.resize(depth);
        parents.push_back(item);
    }
    m_contents->expandAll();
}

void HelpViewer::showItem(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    const QString local = item->data(0, Qt::UserRole).toString();
    // A heading without a page of its own leaves the page shown as it is.
    if (!local.isEmpty())
        m_browser->setSource(HelpBrowser::urlOf(local));
}

} // namespace tb
