#pragma once
// The WhatsApp account of the workspace as the templates screen sets it up
// and diagnoses it: the set-up view shown while no WABA id is configured,
// the dialogs that ask for the WABA id and for the Meta application id
// (which media headers of templates need; it is no secret, unlike the
// application's secret, which is never typed here), and the diagnosis
// sheet: the account's review and verification, its quality rating and
// messaging tier, WhatsApp calling, and Meta's estimate of the billing over
// 30 days (`BillingBlock`, loaded once per block shown).
//
// The operations themselves belong to TemplatesScreen (configureWaba,
// configureAppId, diagnose, wabaSetup and the sheet's parts); every server
// call goes through the screen's TemplateRepository, whose failures arrive
// as TemplateException with the text to show.
#include "data/template_repository.h"

#include <QColor>
#include <QDialog>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kovra {

class ChargementFacturation;

namespace compte_whatsapp {

inline const QColor kRouge = QColor(0xE4, 0x32, 0x2B);
inline const QColor kVert = QColor(0x2E, 0x7D, 0x32);
inline const QColor kOrange = QColor(0xEF, 0x6C, 0x00);
inline const QColor kGris = QColor(0x9E, 0x9E, 0x9E);

// A value of the report as text; "—" when missing.
QString texte(const QVariant &valeur);
// The messaging tier as words ("TIER_1K" -> "1 000 / jour").
QString tier(const QString &tier);
// The quality rating's colour and label.
QPair<QColor, QString> qualite(const QVariant &rating);
// The category of a billing row.
QString libelleFacturation(const QString &category);

} // namespace compte_whatsapp

// The WABA id's dialog, opened on `parent`'s window; "Enregistrer" hands
// the field trimmed to `surEnregistrer`, then closes it (accepted).
QDialog *ouvrirDialogueWaba(QWidget *parent, const QString &initial, std::function<void(QString)> surEnregistrer);

// The Meta application id's dialog. `resultat()` is the field trimmed.
class AppIdDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kAdresseDeveloppeurs = QStringLiteral("developers.facebook.com/apps");

    explicit AppIdDialog(QString initial, QWidget *parent = nullptr);

    const QString &initial() const { return initial_; }
    QLineEdit *champ() const { return c_; }
    QString resultat() const;

private:
    QString initial_;
    QLineEdit *c_ = nullptr;
};

// Meta's estimate of the billing over 30 days, loaded when the block is made.
class BillingBlock : public QWidget
{
    Q_OBJECT
public:
    // `facturation` default: repo.billing().
    explicit BillingBlock(TemplateRepository repo, std::function<QCoro::Task<QVariantMap>()> facturation = {},
                          QWidget *parent = nullptr);

    bool loading() const;
    const std::optional<QString> &error() const;
    const std::optional<QVariantMap> &data() const;
    // The lines shown now, top to bottom (tests).
    QStringList textes() const;

    // "12,50 USD"; "—" without an amount.
    static QString money(std::optional<double> amount, const QString &currency);
    static std::optional<double> montant(const QVariant &valeur);

private:
    void actualiser();

    TemplateRepository repo_;
    ChargementFacturation *chargement_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
};

} // namespace kovra
