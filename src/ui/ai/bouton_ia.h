#pragma once
// The standard button of a screen that starts an AI request: the AI icon and
// a label; while the request runs, a spinner in the icon's place and the
// running label. The host keeps it current:
//
//   auto *bouton = new BoutonIA({.libelle = "Rédiger", .libelleEnCours = "Rédaction…", .tailleIcone = 16});
//   bouton->setAction([this] { rediger(); });   // none: disabled
//   bouton->setEnCours(true);                   // disabled, spinner
#include <QPushButton>
#include <functional>

class QLabel;

namespace kovra {

class IndicateurProgression;

struct OptionsBoutonIA
{
    QString libelle;
    QString libelleEnCours; // empty: `libelle` stays while running
    bool plein = false;     // filled (primary) style rather than text style
    bool pleineLargeur = false;
    int tailleIcone = 18;
};

class BoutonIA : public QPushButton
{
    Q_OBJECT
public:
    // The accent of the AI button, the floating windows and the badges.
    static inline const QColor kAccent = QColor(0xE4, 0x32, 0x2B);
    static inline const QString kIcone = QStringLiteral("auto_awesome");

    explicit BoutonIA(OptionsBoutonIA options, QWidget *parent = nullptr);

    void setAction(std::function<void()> action);
    void setEnCours(bool enCours);
    bool enCours() const { return enCours_; }
    QString libelleAffiche() const;
    bool spinnerVisible() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void actualiser();

    OptionsBoutonIA options_;
    std::function<void()> action_;
    bool enCours_ = false;
    QLabel *icone_ = nullptr;
    IndicateurProgression *roue_ = nullptr;
    QLabel *texte_ = nullptr;
};

} // namespace kovra
