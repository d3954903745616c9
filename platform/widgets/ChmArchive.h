#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct chmFile;

namespace tb {

// A compiled help file opened for reading: the list of its files and the bytes of each.
class ChmArchive {
public:
    ChmArchive() = default;
    ~ChmArchive();
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    bool open(const QString& file);
    bool isOpen() const { return m_file != nullptr; }
    void close();

    // Paths of the files inside ("/index.html"), internal bookkeeping files left out.
    QStringList files() const { return m_files; }
    // The contents of one file, found with or without the leading slash and in any case; nothing when
    // the archive has no such file or it can't be read.
    std::optional<QByteArray> read(const QString& path) const;
    // The archive's own path of a file named in any case, or empty.
    QString find(const QString& path) const;
    // The first file with this extension (".hhc", ".hhk"), or empty.
    QString firstWithSuffix(const QString& suffix) const;
    // The page the help compiler was told to open first, or empty.
    QString defaultTopic() const;

private:
    chmFile* m_file = nullptr;
    QStringList m_files;
};

} // namespace tb
