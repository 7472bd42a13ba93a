#pragma once
// The page of a long form: its sections in a column that scrolls, at most
// 720 pixels wide, centred and aligned to the top, with 16 pixels of space
// on the left, top and right and 40 at the bottom.
//
//   auto *page = new FormulaireCentre(this);
//   page->ajouter(new SectionFormulaire(QStringLiteral("Identité"), QStringLiteral("person_outline"), {nom, telephone}));
//   page->ajouter(new SectionFormulaire(QStringLiteral("Adresse"), {}, {ville}));
#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;

namespace kovra {

class FormulaireCentre : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 720;
    static inline const QMargins kMargesUsuelles = QMargins(16, 16, 16, 40);

    explicit FormulaireCentre(QWidget *parent = nullptr, QMargins marges = kMargesUsuelles);

    void ajouter(QWidget *enfant);
    // The column that holds the children (at most 720 wide).
    QWidget *colonne() const { return colonne_; }

private:
    QWidget *colonne_ = nullptr;
    QVBoxLayout *enfants_ = nullptr;
};

} // namespace kovra
