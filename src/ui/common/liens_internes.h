#pragma once
// E-mail bodies shown as selectable text in which only the links to the
// maker's own sites and to the hosts of the application's hosted backend can
// be followed (opened in the system browser); every other address stays
// plain text, so that a message cannot dress a foreign site as one of ours.
//
// The recognised hosts are settings: the maker's web domains (environment
// KOVRA_MAKER_DOMAINS, comma-separated) and the backend project's identifier
// (BackendConfig). Used by the mail readers.
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra {

struct LiensReconnus
{
    QStringList domaines; // lower case, e.g. "exemple.com"
    QString projectId;

    static LiensReconnus application();
};

// The recognised hosts in force (the application's unless a test set others).
const LiensReconnus &liensReconnus();
void setLiensReconnus(const LiensReconnus &reconnus);

// An https address (trimmed) to a recognised host: one of the domains or a
// subdomain, the project's server functions, its two web-hosting hosts, or a
// file of its storage bucket.
bool lienInterne(const QString &url, const LiensReconnus &reconnus = liensReconnus());

// The text cut into plain pieces and recognised links: an address ends before
// white space, "<", ">", "(", ")" or a double quote, and loses trailing
// ".,;:!?" (which stay in the plain text).
struct MorceauTexte
{
    QString texte;
    bool lien = false;
    bool operator==(const MorceauTexte &) const = default;
};
QList<MorceauTexte> decouperLiens(const QString &texte, const LiensReconnus &reconnus = liensReconnus());

class TexteAvecLiensInternes : public QLabel
{
    Q_OBJECT
public:
    // Both mail readers show their bodies at 14.5 px with a line height of 1.55.
    explicit TexteAvecLiensInternes(const QString &texte = {}, double taillePx = 14.5, double interligne = 1.55,
                                    QWidget *parent = nullptr);
    void setTexte(const QString &texte);
    const QString &texte() const { return texte_; }

Q_SIGNALS:
    // A recognised link was followed (after asking the system to open it).
    void lienOuvert(const QString &url);

private:
    void reconstruire();
    QString texte_;
    double taillePx_;
    double interligne_;
};

} // namespace kovra
