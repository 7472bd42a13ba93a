#include "ui/inbox/send_template_picker.h"

#include "data/template_repository.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/templates/send_template_sheet.h"
#include "utils/async.h"

#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

SendTemplatePicker::Chargeur &chargeur()
{
    static SendTemplatePicker::Chargeur c = [](QString) { return TemplateRepository().list(); };
    return c;
}

// The picker's content: a waiting band, then the approved templates.
class ListeModeles : public QWidget
{
public:
    ListeModeles(KovraSheet &sheet, QString tenantId) : sheet_(&sheet)
    {
        setObjectName(QStringLiteral("listeModeles"));
        pile_ = new QStackedLayout(this);
        auto *attente = new QWidget;
        attente->setFixedHeight(160);
        auto *col = new QVBoxLayout(attente);
        col->addWidget(new IndicateurProgression(28), 0, Qt::AlignCenter);
        pile_->addWidget(attente);
        async::fireAndForget(charger(QPointer<ListeModeles>(this), chargeur(), std::move(tenantId)),
                             QStringLiteral("MODELES"));
    }

    static QCoro::Task<void> charger(QPointer<ListeModeles> self, SendTemplatePicker::Chargeur lire, QString tenant)
    {
        QList<WhatsAppTemplate> modeles;
        try {
            auto lecture = lire(tenant);
            modeles = co_await std::move(lecture);
        } catch (...) {
            // Told as an empty list: the user closes and tries again.
        }
        if (self)
            self->montrer(SendTemplatePicker::approuves(modeles));
    }

    void montrer(const QList<ModeleAEnvoyer> &modeles)
    {
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(16, 8, 16, 12);
        if (modeles.isEmpty()) {
            auto *vide = new QLabel(QStringLiteral("Aucun modèle approuvé disponible."));
            vide->setObjectName(QStringLiteral("aucunModele"));
            vide->setAlignment(Qt::AlignCenter);
            vide->setMinimumHeight(120);
            vide->setProperty("kovraRole", QStringLiteral("emptyText"));
            col->addWidget(vide);
        } else {
            auto *titre = new QLabel(QStringLiteral("Choisir un modèle"));
            QFont f = titre->font();
            f.setPixelSize(16);
            f.setWeight(QFont::Bold);
            titre->setFont(f);
            col->addWidget(titre);
            auto *liste = new QListWidget;
            liste->setObjectName(QStringLiteral("modelesApprouves"));
            liste->setFrameShape(QFrame::NoFrame);
            liste->setWordWrap(true);
            liste->setIconSize(QSize(24, 24));
            for (int i = 0; i < modeles.size(); ++i) {
                const ModeleAEnvoyer &m = modeles.at(i);
                QString corps = m.bodyText.simplified();
                if (corps.size() > 140)
                    corps = corps.left(139) + QStringLiteral("…");
                auto *item = new QListWidgetItem(Icones::icone(QStringLiteral("description"), KovraTheme::kProgress),
                                                 corps.isEmpty() ? m.name : m.name + QLatin1Char('\n') + corps);
                item->setData(Qt::UserRole, i);
                item->setSizeHint(QSize(0, corps.isEmpty() ? 40 : 64));
                liste->addItem(item);
            }
            liste->setMinimumHeight(std::min(int(modeles.size()) * 66 + 8, 460));
            KovraSheet *sheet = sheet_;
            connect(liste, &QListWidget::itemClicked, this,
                    [sheet](QListWidgetItem *item) { sheet->fermer(item->data(Qt::UserRole)); });
            col->addWidget(liste);
        }
        pile_->addWidget(page);
        pile_->setCurrentWidget(page);
        modeles_ = modeles;
    }

    QList<ModeleAEnvoyer> modeles_;

private:
    KovraSheet *sheet_;
    QStackedLayout *pile_ = nullptr;
};

struct EtatPicker
{
    QList<ModeleAEnvoyer> modeles;
};

SheetBuilder constructeurPicker(QString tenantId, std::shared_ptr<EtatPicker> etat)
{
    return [tenantId = std::move(tenantId), etat](KovraSheet &sheet) -> QWidget * {
        auto *l = new ListeModeles(sheet, tenantId);
        QObject::connect(&sheet, &KovraSheet::fermee, l, [l, etat] { etat->modeles = l->modeles_; });
        return l;
    };
}

} // namespace

void SendTemplatePicker::setChargeur(Chargeur c)
{
    chargeur() = c ? std::move(c) : [](QString) { return TemplateRepository().list(); };
}

QList<ModeleAEnvoyer> SendTemplatePicker::approuves(const QList<WhatsAppTemplate> &modeles)
{
    QList<ModeleAEnvoyer> out;
    for (const WhatsAppTemplate &m : modeles)
        if (m.approuve())
            out.append(ModeleAEnvoyer{m.name, m.language, m.variableCount(), m.bodyText(), m.headerText(),
                                      m.footerText(), m.buttonLabels()});
    return out;
}

QCoro::Task<void> SendTemplatePicker::show(QPointer<QWidget> contexte, std::optional<QString> etape, QString tenantId)
{
    auto etat = std::make_shared<EtatPicker>();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeurPicker(tenantId, etat), options);
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix || !contexte)
        co_return;
    const int i = choix->toInt();
    if (i < 0 || i >= etat->modeles.size() || !CrochetsDiscussions::instance().envoyerModele)
        co_return;
    auto envoi = CrochetsDiscussions::instance().envoyerModele(contexte, etat->modeles.at(i), tenantId, etape);
    co_await std::move(envoi);
}

QCoro::Task<void> ouvrirFeuilleEnvoiModele(QPointer<QWidget> contexte, ModeleAEnvoyer modele, QString tenantId,
                                           std::optional<QString> etapeInitiale)
{
    auto feuille = SendTemplateSheet::show(contexte, modele.bodyText, modele.buttonLabels, modele.footerText,
                                           modele.headerText, modele.language, modele.name, tenantId,
                                           modele.variableCount, etapeInitiale);
    co_await std::move(feuille);
}

} // namespace kovra
