#pragma once
// The AI drafting panel placed under a free-text field. Folded, it is one
// button "Rédiger avec l'IA" (off while the device is offline, with a hint);
// unfolded, the user may type an instruction, asks for a proposal, reads it,
// and puts it into the field (replacing or appending), asks again, copies or
// discards it. The panel knows nothing of the record: its SourceRedaction
// names the context and the identifiers the server reads.
//
//   auto *texte = new QPlainTextEdit;
//   auto *ia = new RedactionIA(texte, {.champ = "resolution", .source = SourceRedaction::ticket(id),
//                                      .exemple = "client rappelé, problème réglé"});
//
// A request runs at most one at a time per panel; its result or failure is
// dropped when the panel is gone by then. Failures open "Rédaction impossible".
#include "data/redaction_ia.h"
#include "models/source_redaction.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QBoxLayout;
class QToolButton;

namespace kovra {

class BoutonIA;
class ChampTexteLong;
class IndicateurProgression;

struct OptionsRedactionIA
{
    QString champ;                 // key of the field, sent as "champ"
    SourceRedaction source{QString()};
    QString exemple;               // example instruction; empty: none
    std::function<QString()> motif; // a reason chosen elsewhere on the form
    // Replaces redigerParIA as the request.
    std::function<QCoro::Task<PropositionIA>(QVariantMap)> rediger;
};

class RedactionIA : public QFrame
{
    Q_OBJECT
public:
    static inline const QString kTitre = QStringLiteral("Rédiger avec l'IA");
    static inline const QString kHorsLigneLong =
        QStringLiteral("Hors ligne : l'IA a besoin du réseau. Saisissez à la main.");
    static inline const QString kHorsLigneCourt = QStringLiteral("Hors ligne : l'IA a besoin du réseau.");

    // `cible`: the host's QLineEdit, QPlainTextEdit or QTextEdit.
    RedactionIA(QWidget *cible, OptionsRedactionIA options, QWidget *parent = nullptr);

    // "Trop long…" when the proposal counts more user-perceived characters
    // than `max` (> 0), else empty.
    static QString avertissementLongueur(const QString &texte, int max);
    // The field's new text: the proposal alone, or appended after a blank line.
    static QString texteApresUsage(const QString &actuel, const QString &proposition, bool remplacer);

    bool ouvert() const { return ouvert_; }
    bool enCours() const { return enCours_; }
    const std::optional<PropositionIA> &proposition() const { return proposition_; }

    void ouvrir();
    void fermer();
    void rediger();
    void utiliser(bool remplacer);
    void ecarter();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kLargeurUneLigne = 560;
    static constexpr int kLargeurMin = 280;
    static QCoro::Task<void> executer(QPointer<RedactionIA> self, QVariantMap data);
    QWidget *construirePlie();
    QWidget *construireDeplie();
    QString texteCible() const;
    void setTexteCible(const QString &texte);
    void actualiser();

    QPointer<QWidget> cible_;
    OptionsRedactionIA options_;
    bool ouvert_ = false;
    bool enCours_ = false;
    std::optional<PropositionIA> proposition_;

    QWidget *plie_ = nullptr;
    QBoxLayout *actions_ = nullptr;
    QPushButton *ouvrir_ = nullptr;
    QLabel *horsLignePlie_ = nullptr;
    QFrame *cadre_ = nullptr;
    QToolButton *fermer_ = nullptr;
    ChampTexteLong *consigne_ = nullptr;
    BoutonIA *boutonRediger_ = nullptr;
    QLabel *horsLigne_ = nullptr;
    QWidget *blocProposition_ = nullptr;
    QLabel *texteProposition_ = nullptr;
    QLabel *tropLong_ = nullptr;
    QPushButton *utiliser_ = nullptr;
    QPushButton *ajouter_ = nullptr;
    QPushButton *regenerer_ = nullptr;
    IndicateurProgression *roueRegenerer_ = nullptr;
    QToolButton *copier_ = nullptr;
    QPushButton *ecarter_ = nullptr;
};

} // namespace kovra
