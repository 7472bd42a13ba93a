#pragma once
// The messages that leave without anyone writing them (receipts, debt
// reminders, contracts, order and account notices, digests...) and, for
// each, the settings document and fields under tenants/<tenantId>/ in which
// its sender reads the approved template to use once the 24-hour window is
// closed. The vital-templates sheet lists the needs that apply to a
// workspace and writes the choice into the very field the sender reads.
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

namespace kovra {

struct ModeleVital
{
    QString cle;
    QString titre;
    QString pourquoi;
    QString document;    // relative to tenants/<tenantId>/
    QString champ;       // holds the template name
    QString champLangue; // holds its language code; empty: the sender takes none
    QString defaut;      // the template used when nothing is declared; empty: none
    QString module;      // the sector module the need belongs to; empty: every workspace
    bool nousSeuls = false; // the operator's house workspace only

    // The message cannot leave outside the window: no name and no default.
    bool bloquant(const QString &nom) const { return nom.trimmed().isEmpty() && defaut.isEmpty(); }
};

// A need's declared template, as the settings document holds it.
struct ChoixVital
{
    QString langue = QStringLiteral("fr");
    QString modele;
    friend bool operator==(const ChoixVital &, const ChoixVital &) = default;
};

// Every need, in display order.
const QList<ModeleVital> &catalogueModelesVitaux();

// The needs that apply, in catalogue order: house-only ones only for the
// house workspace, module ones only when the module is open.
QList<ModeleVital> modelesVitauxPour(bool maison, const QSet<QString> &modulesOuverts);

// The module keys whose opening by the workspace's sector is asked.
const QStringList &modulesDesModelesVitaux();

} // namespace kovra
