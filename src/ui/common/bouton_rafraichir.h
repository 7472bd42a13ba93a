#pragma once
// The refresh button of screens that read the server (pending expenses,
// operations, pending stock entries): it runs the screen's refresh action,
// shows a small ring and refuses a second press while it runs, then tells
// how it went: the action's text as a short message, "Pas encore à jour"
// when the server did not answer in time (RapatriementTropLong, what is
// shown stays valid), "Rafraîchissement impossible" for any other failure.
//
//   auto *rafraichir = new BoutonRafraichir([this]() -> QCoro::Task<QString> {
//       const int n = co_await rapatrier(requeteDesDepenses());
//       co_return n == 0 ? QStringLiteral("À jour : aucune dépense n'attend de validation.") : ...;
//   });
#include <QCoroTask>
#include <QWidget>
#include <functional>

class QStackedLayout;
class QToolButton;

namespace kovra {

class IndicateurProgression;

class BoutonRafraichir : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<QString>()>;
    explicit BoutonRafraichir(Action action, QWidget *parent = nullptr);

    bool enCours() const { return enCours_; }
    QToolButton *bouton() const { return bouton_; }

private:
    QCoro::Task<void> lancer();
    void setEnCours(bool enCours);

    Action action_;
    bool enCours_ = false;
    QStackedLayout *pile_ = nullptr;
    QToolButton *bouton_ = nullptr;
    IndicateurProgression *anneau_ = nullptr;
};

} // namespace kovra
