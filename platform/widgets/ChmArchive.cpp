/*
 * Reads compiled help files through chmlib. open() fills m_files with the paths of the ordinary
 * files, and the lookups by name or suffix search that list. read() asks the library for the path
 * first and falls back on the list when the case differs. The handle and the list belong together:
 * close() clears both, and open() starts with it.
 */
#include "widgets/ChmArchive.h"

#include <chm_lib.h>

#include <QFile>

namespace tb {

namespace {

// No page or picture of ours comes near this; a damaged directory entry must not make us allocate more.
constexpr LONGUINT64 kMaxObjectSize = 64ull * 1024 * 1024;

// The callback of chm_enumerate, run once per entry; context is the string list that open() passes
// in.
int collect(chmFile*, chmUnitInfo* ui, void* context) {
    auto* files = static_cast<QStringList*>(context);
    const QString path = QString::fromUtf8(ui->path);
    // "::DataSpace/..." and "#SYSTEM"-style names are the compiler's bookkeeping, directories end in '/'.
    if ((ui->flags & CHM_ENUMERATE_FILES) && !path.endsWith(QLatin1Char('/')) &&
        !path.startsWith(QLatin1String("/#")) && !path.startsWith(QLatin1String("/$")) &&
        !path.startsWith(QLatin1String("::")))
        files->append(path);
    return CHM_ENUMERATOR_CONTINUE;
}

// Brings a path to the form the archive uses: "html\a.htm" becomes "/html/a.htm".
QString normalised(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

// An empty file gives an empty array, which callers can tell from nullopt, the answer for a
// missing, oversized or partly read one.
std::optional<QByteArray> retrieve(chmFile* file, const QByteArray& path) {
    chmUnitInfo ui{};
    if (chm_resolve_object(file, path.constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // The length comes from the file itself, so it is checked before memory is allocated for it.
    if (ui.length > kMaxObjectSize)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(ui.length), Qt::Uninitialized);
    if (ui.length == 0)
        return bytes;
    const LONGINT64 got = chm_retrieve_object(file, &ui, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(ui.length));
    if (got != static_cast<LONGINT64>(ui.length))
        return std::nullopt;
    return bytes;
}

} // namespace

ChmArchive::~ChmArchive() {
    close();
}

bool ChmArchive::open(const QString& file) {
    // collect() appends, so the paths of an earlier archive must be gone before the new ones
    // arrive.
    close();
    // chmlib reads any file it is given; a folder or a missing name must fail here, quietly.
    if (!QFile::exists(file))
        return false;
    m_file = chm_open(QFile::encodeName(file).constData());
    if (m_file == nullptr)
        return false;
    chm_enumerate(m_file, CHM_ENUMERATE_ALL, &collect, &m_files);
    if (m_files.isEmpty()) {
        close();
        return false;
    }
    return true;
}

void ChmArchive::close() {
    if (m_file != nullptr)
        chm_close(m_file);
    m_file = nullptr;
    m_files.clear();
}

QString ChmArchive::find(const QString& path) const {
    const QString wanted = normalised(path);
    for (const QString& f : m_files) {
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    }
    return {};
}

std::optional<QByteArray> ChmArchive::read(const QString& path) const {
    if (m_file == nullptr)
        return std::nullopt;
    const QString wanted = normalised(path);
    if (auto exact = retrieve(m_file, wanted.toUtf8()))
        return exact;
    const QString found = find(wanted);
    // When the list gives back the same spelling, that lookup has just failed and a second try
    // would end the same way.
    if (found.isEmpty() || found == wanted)
        return std::nullopt;
    return retrieve(m_file, found.toUtf8());
}

QString ChmArchive::firstWithSuffix(const QString& suffix) const {
    for (const QString& f : m_files) {
        if (f.endsWith(suffix, Qt::CaseInsensitive))
            return f;
    }
    return {};
}

QString ChmArchive::defaultTopic() const {
    if (m_file == nullptr)
        return {};
    // The system file: a version word, then entries of code, length and data; code 2 names the topic.
    const auto system = retrieve(m_file, "/#SYSTEM");
    // Fetched straight from the library because collect() keeps names starting with "/#" out of
    // m_files, where find() looks.
    if (!system)
        return {};
    const QByteArray& s = *system;
    // Reads two bytes, low byte first: 02 00 gives 2. The casts keep bytes from 0x80 up from
    // turning negative.
    auto u16 = [&](qsizetype at) {
        return static_cast<int>(static_cast<unsigned char>(s[at]) |
                                (static_cast<unsigned char>(s[at + 1]) << 8));
    };
    qsizetype pos = 4;
    // Each turn needs a whole four-byte entry header. With code 2 and length 10 at offset 4, the
    // data fills 8 to 17, so a file of 18 bytes just passes the check below; a truncated entry
    // ends the walk with an empty result.
    while (pos + 4 <= s.size()) {
        const int code = u16(pos);
        const int len = u16(pos + 2);
        pos += 4;
        if (pos + len > s.size())
            break;
        if (code == 2) {
            QByteArray topic = s.mid(pos, len);
            const qsizetype nul = topic.indexOf('\0');
            if (nul >= 0)
                topic.truncate(nul);
            return QString::fromLatin1(topic);
        }
        pos += len;
    }
    return {};
}

} // namespace tb
