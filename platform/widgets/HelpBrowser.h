#pragma once

#include <QTextBrowser>

namespace tb {

class ChmArchive;

// Shows pages and pictures from a compiled help file. Pages live under the "chm" scheme
// (chm:///index.html), so links between pages resolve the way they do on disk.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    void setArchive(const ChmArchive* archive);
    static QUrl urlOf(const QString& path);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void follow(const QUrl& link);

    const ChmArchive* m_archive = nullptr;
};

} // namespace tb
