#include "ui/common/messager_au_premier_plan.h"

#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/common/icones.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kovra {

// --- BarreMessage ----------------------------------------------------------

BarreMessage BarreMessage::erreur(QString texte, int dureeMs)
{
    BarreMessage b;
    b.texte = std::move(texte);
    b.fond = kRougeErreur;
    b.dureeMs = dureeMs;
    return b;
}

BarreMessage BarreMessage::succes(QString texte, int dureeMs)
{
    BarreMessage b;
    b.texte = std::move(texte);
    b.fond = kVertSucces;
    b.dureeMs = dureeMs;
    return b;
}

BarreMessage BarreMessage::info(QString texte, int dureeMs)
{
    BarreMessage b;
    b.texte = std::move(texte);
    b.dureeMs = dureeMs;
    return b;
}

// --- ControleurMessage -----------------------------------------------------

namespace detail {
class SignalFermeture : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ferme();
};
} // namespace detail

struct ControleurMessage::Etat
{
    bool ferme = false;
    detail::SignalFermeture signal;
};

ControleurMessage::ControleurMessage() : etat_(std::make_shared<Etat>()) {}

bool ControleurMessage::ferme() const
{
    return etat_->ferme;
}

void ControleurMessage::fermer() const
{
    if (etat_->ferme)
        return;
    etat_->ferme = true;
    Q_EMIT etat_->signal.ferme();
}

QCoro::Task<void> ControleurMessage::fermeture() const
{
    const std::shared_ptr<Etat> etat = etat_;
    if (!etat->ferme)
        co_await qCoro(&etat->signal, &detail::SignalFermeture::ferme);
}

// --- the message window ----------------------------------------------------

namespace {

const QString kFermer = QStringLiteral("Fermer");
constexpr int kLargeurContenuMax = 480;
constexpr int kTailleIcone = 34;

QColor couleurIcone(NatureMessage nature)
{
    switch (nature) {
    case NatureMessage::Erreur: return BarreMessage::kRougeErreur;
    case NatureMessage::Succes: return BarreMessage::kVertSucces;
    case NatureMessage::Information: break;
    }
    return KovraTheme::current().primary;
}

QString iconeDe(NatureMessage nature)
{
    switch (nature) {
    case NatureMessage::Erreur: return QStringLiteral("error_outline");
    case NatureMessage::Succes: return QStringLiteral("check_circle_outline");
    case NatureMessage::Information: break;
    }
    return QStringLiteral("info_outline");
}

QWidget *construireContenu(const BarreMessage &barre, QWidget *parent)
{
    if (barre.contenu) {
        QWidget *w = barre.contenu();
        if (w) {
            w->setParent(parent);
            return w;
        }
    }
    auto *label = new QLabel(barre.texte, parent);
    label->setObjectName(QStringLiteral("texteMessage"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *boutonFermerRouge(QWidget *parent)
{
    auto *bouton = new QPushButton(kFermer, parent);
    bouton->setObjectName(QStringLiteral("boutonFermer"));
    bouton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 18px; min-height: 36px; padding: 0px 22px;"
                                         " font-weight: 600; }"
                                         "QPushButton:hover { background-color: %2; }"
                                         "QPushButton:focus { outline: none; }")
                              .arg(KovraTheme::css(BarreMessage::kRougeErreur),
                                   KovraTheme::css(BarreMessage::kRougeErreur.darker(112))));
    bouton->setDefault(true);
    return bouton;
}

class FenetreMessage : public QDialog
{
public:
    FenetreMessage(const BarreMessage &barre, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("fenetreMessage"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(parent ? parent->window()->windowTitle() : QString());
        const NatureMessage nature = MessagerAuPremierPlan::nature(barre.fond);
        setProperty("nature", int(nature));
        const ThemeColors &theme = KovraTheme::current();

        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(24, 22, 24, 16);
        colonne->setSpacing(14);

        auto *icone = new QLabel(this);
        icone->setObjectName(QStringLiteral("iconeMessage"));
        icone->setProperty("nature", int(nature));
        icone->setProperty("couleur", couleurIcone(nature));
        icone->setPixmap(Icones::pixmap(iconeDe(nature), kTailleIcone, couleurIcone(nature), devicePixelRatioF()));
        icone->setAlignment(Qt::AlignCenter);
        colonne->addWidget(icone);

        auto *zone = new QScrollArea(this);
        zone->setFrameShape(QFrame::NoFrame);
        zone->setWidgetResizable(true);
        zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        zone->setMaximumWidth(kLargeurContenuMax);
        zone->viewport()->setAutoFillBackground(false);
        QWidget *contenu = construireContenu(barre, zone);
        QFont f = contenu->font();
        f.setPixelSize(15);
        contenu->setFont(f);
        QPalette pal = contenu->palette();
        pal.setColor(QPalette::WindowText, theme.onSurface);
        pal.setColor(QPalette::Text, theme.onSurface);
        contenu->setPalette(pal);
        contenu->setMaximumWidth(kLargeurContenuMax);
        zone->setWidget(contenu);
        const int largeur = std::min(kLargeurContenuMax, std::max(260, contenu->sizeHint().width()));
        const int hauteur = contenu->hasHeightForWidth() ? contenu->heightForWidth(largeur)
                                                         : contenu->sizeHint().height();
        zone->setMinimumSize(largeur, std::min(hauteur, 360));
        colonne->addWidget(zone, 1);

        auto *boutons = new QHBoxLayout;
        boutons->setSpacing(8);
        boutons->addStretch(1);
        if (barre.action) {
            auto *action = new QPushButton(barre.action->libelle, this);
            action->setObjectName(QStringLiteral("boutonAction"));
            action->setProperty("kovraRole", QStringLiteral("text"));
            action->setAutoDefault(false);
            const std::function<void()> rappel = barre.action->surAppui;
            connect(action, &QPushButton::clicked, this, [this, rappel] {
                close();
                if (rappel)
                    rappel();
            });
            boutons->addWidget(action);
        }
        auto *fermer = boutonFermerRouge(this);
        connect(fermer, &QPushButton::clicked, this, &QDialog::close);
        boutons->addWidget(fermer);
        colonne->addLayout(boutons);
        fermer->setFocus();
    }
};

// The ordinary bottom bar (no root window to centre a window on).
class BarreEnBas : public QFrame
{
public:
    BarreEnBas(QWidget *fenetre, const BarreMessage &barre, ControleurMessage controleur)
        : QFrame(fenetre), controleur_(std::move(controleur))
    {
        setObjectName(QStringLiteral("barreMessage"));
        setAttribute(Qt::WA_StyledBackground);
        const QColor fond = barre.fond.isValid() && barre.fond.alphaF() > 0.1 ? barre.fond : QColor(0x32, 0x32, 0x32);
        setStyleSheet(QStringLiteral("QFrame#barreMessage { background-color: %1; border-radius: 6px; }"
                                     "QFrame#barreMessage QLabel { color: white; }")
                          .arg(KovraTheme::css(fond)));
        auto *ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(16, 10, 8, 10);
        QWidget *contenu = construireContenu(barre, this);
        if (auto *label = qobject_cast<QLabel *>(contenu))
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ligne->addWidget(contenu, 1);
        if (barre.action) {
            auto *action = new QPushButton(barre.action->libelle, this);
            action->setObjectName(QStringLiteral("boutonAction"));
            action->setFlat(true);
            action->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600;"
                                                 " padding: 4px 10px; }")
                                      .arg(KovraTheme::css(KovraTheme::current().primaryContainer)));
            const std::function<void()> rappel = barre.action->surAppui;
            connect(action, &QPushButton::clicked, this, [this, rappel] {
                retirer();
                if (rappel)
                    rappel();
            });
            ligne->addWidget(action);
        }
        fenetre->installEventFilter(this);
        placer();
        show();
        raise();
        QTimer::singleShot(std::max(1, barre.dureeMs), this, [this] { retirer(); });
    }

    ~BarreEnBas() override { controleur_.fermer(); }

    void retirer()
    {
        hide();
        controleur_.fermer();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            placer();
        return QFrame::eventFilter(watched, event);
    }

private:
    void placer()
    {
        auto *fenetre = parentWidget();
        const int largeur = std::min(fenetre->width() - 24, 640);
        const int hauteur = heightForWidth(largeur) > 0 ? heightForWidth(largeur) : sizeHint().height();
        setGeometry((fenetre->width() - largeur) / 2, fenetre->height() - hauteur - 12, largeur, hauteur);
    }

    ControleurMessage controleur_;
};

QList<QPointer<MessagerAuPremierPlan>> &messagers()
{
    static QList<QPointer<MessagerAuPremierPlan>> liste;
    return liste;
}

} // namespace

QWidget *barreMessageEnBas(QWidget *fenetre, const BarreMessage &barre, const ControleurMessage &controleur)
{
    if (!fenetre) {
        controleur.fermer();
        return nullptr;
    }
    return new BarreEnBas(fenetre->window(), barre, controleur);
}

// --- MessagerAuPremierPlan -------------------------------------------------

MessagerAuPremierPlan::MessagerAuPremierPlan(QWidget *contenu, QWidget *parent) : QWidget(parent), contenu_(contenu)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (contenu)
        layout->addWidget(contenu);
    messagers().append(this);
}

MessagerAuPremierPlan::~MessagerAuPremierPlan()
{
    messagers().removeIf([this](const QPointer<MessagerAuPremierPlan> &m) { return m.isNull() || m == this; });
    if (fenetre_)
        fenetre_->deleteLater();
}

MessagerAuPremierPlan *MessagerAuPremierPlan::de(const QWidget *contexte)
{
    for (const QWidget *w = contexte; w; w = w->parentWidget()) {
        if (auto *m = qobject_cast<MessagerAuPremierPlan *>(const_cast<QWidget *>(w)))
            return m;
    }
    auto &liste = messagers();
    for (auto it = liste.crbegin(); it != liste.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return nullptr;
}

ControleurMessage MessagerAuPremierPlan::afficher(QWidget *contexte, const BarreMessage &barre)
{
    if (MessagerAuPremierPlan *m = de(contexte))
        return m->montrer(barre, contexte);
    ControleurMessage controleur;
    barreMessageEnBas(contexte, barre, controleur);
    return controleur;
}

ControleurMessage MessagerAuPremierPlan::montrer(const BarreMessage &barre, QWidget *contexte)
{
    ControleurMessage controleur;
    Navigateur *racine = Navigateur::racine();
    if (!racine || !racine->isVisible()) {
        barreMessageEnBas(contexte ? contexte : this, barre, controleur);
        return controleur;
    }
    // The caller is told at once that its message is over: the window lives
    // on its own until the user closes it.
    controleur.fermer();
    ouvrir(barre);
    return controleur;
}

void MessagerAuPremierPlan::ouvrir(const BarreMessage &barre)
{
    fermer();
    const quint64 generation = ++generation_;
    attente_ = generation;
    barreEnAttente_ = barre;
    QTimer::singleShot(0, this, [this, generation] {
        if (attente_ != generation)
            return;
        QWidget *racine = Navigateur::racine();
        attente_.reset();
        const BarreMessage message = std::move(*barreEnAttente_);
        barreEnAttente_.reset();
        if (!racine)
            return;
        auto *fenetre = new FenetreMessage(message, racine->window());
        fenetre_ = fenetre;
        connect(fenetre, &QObject::destroyed, this, [this, fenetre] {
            if (fenetre_ == fenetre || fenetre_.isNull())
                fenetre_.clear();
        });
        fenetre->show();
        fenetre->raise();
        fenetre->activateWindow();
        Q_EMIT fenetreOuverteChanged(fenetre);
    });
}

void MessagerAuPremierPlan::fermer()
{
    attente_.reset();
    barreEnAttente_.reset();
    QPointer<QDialog> fenetre = fenetre_;
    fenetre_.clear();
    if (fenetre) {
        fenetre->hide();
        fenetre->deleteLater();
        Q_EMIT fenetreOuverteChanged(nullptr);
    }
}

void MessagerAuPremierPlan::masquerActuel()
{
    for (QWidget *haut : {static_cast<QWidget *>(window())}) {
        const auto barres = haut->findChildren<QFrame *>(QStringLiteral("barreMessage"), Qt::FindDirectChildrenOnly);
        for (QFrame *b : barres)
            static_cast<BarreEnBas *>(b)->retirer();
    }
    fermer();
}

void MessagerAuPremierPlan::retirerActuel()
{
    masquerActuel();
}

QDialog *MessagerAuPremierPlan::fenetreOuverte() const
{
    return fenetre_.data();
}

NatureMessage MessagerAuPremierPlan::nature(const QColor &fond)
{
    if (!fond.isValid() || fond.alphaF() <= 0.1f)
        return NatureMessage::Information;
    const double r = fond.redF();
    const double g = fond.greenF();
    const double b = fond.blueF();
    if (r > g + 0.15 && r > b + 0.15)
        return NatureMessage::Erreur;
    if (g > r + 0.1 && g > b)
        return NatureMessage::Succes;
    return NatureMessage::Information;
}

} // namespace kovra

#include "messager_au_premier_plan.moc"
