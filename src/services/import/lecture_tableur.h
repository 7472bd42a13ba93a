#pragma once
// Turns the bytes of a spreadsheet file into a table of rows of texts, the
// one form the file imports work on. A workbook (XLSX) is opened with libzip
// from memory and its parts read with QXmlStreamReader: every sheet in the
// workbook's order, each cell's value as text (shared strings resolved),
// cells placed in their own column. A CSV is the project's own reading: UTF-8
// with malformed sequences replaced, lines at LF, CR or CRLF, fields at every
// ";", "," or tab (quotes do not protect a separator), each field unquoted.
//
// A file that is not a readable workbook throws FichierIlisible with a French
// message for the user; nothing here ever crashes on a foreign or damaged
// file, and the sizes read are bounded so that a crafted archive cannot eat
// the memory. Reading may take a while on a big file: `avancement` is called
// with the part done (0 to 1000) from the reading thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace kovra::import {

class FichierIlisible : public std::runtime_error
{
public:
    explicit FichierIlisible(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

using Avancement = std::function<void(int pourMille)>;
using Tableau = QList<QStringList>;

// Bounds of what a workbook may hold once unpacked.
struct LimitesClasseur
{
    qint64 octetsParPartie = 256LL * 1024 * 1024;
    int colonnes = 16384; // the format's own last column (XFD)
};

// One sheet of a workbook: its name and its rows.
struct FeuilleLue
{
    QString nom;
    Tableau lignes;
};

Tableau lireCsv(const QByteArray &octets, const Avancement &avancement = {});
// Every sheet in the workbook's order with its name (lireXlsx joins their rows).
QList<FeuilleLue> lireFeuillesXlsx(const QByteArray &octets, const Avancement &avancement = {},
                                   const LimitesClasseur &limites = {});
Tableau lireXlsx(const QByteArray &octets, const Avancement &avancement = {}, const LimitesClasseur &limites = {});

// The field without its surrounding blanks and, when it then has at least two
// characters and begins and ends with a double quote, what lies between them,
// trimmed.
QString sansGuillemets(QStringView champ);

} // namespace kovra::import
