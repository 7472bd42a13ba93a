#include "ui/admin/panneaux_droits.h"

#include "models/app_tab.h"
#include "theme/kovra_theme.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/icones.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovra {

namespace {

QLabel *explication(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setContentsMargins(28, 0, 0, 0);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
    l->setPalette(p);
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    return l;
}

QLabel *titre(const QString &texte)
{
    auto *l = new QLabel(texte);
    QFont f = l->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setContentsMargins(0, 12, 0, 4);
    return l;
}

QWidget *carte(QVBoxLayout *&colonne)
{
    auto *c = new QFrame;
    c->setObjectName(QStringLiteral("carteDroits"));
    c->setStyleSheet(QStringLiteral("QFrame#carteDroits { border: 1px solid %1; border-radius: 12px; }")
                         .arg(KovraTheme::css(KovraTheme::current().divider)));
    colonne = new QVBoxLayout(c);
    colonne->setContentsMargins(12, 10, 12, 10);
    colonne->setSpacing(8);
    return c;
}

QCheckBox *interrupteur(const QString &cle, const QString &libelle)
{
    auto *c = new QCheckBox(libelle);
    c->setObjectName(QStringLiteral("droit_") + cle);
    c->setCursor(Qt::PointingHandCursor);
    QFont f = c->font();
    f.setPixelSize(14);
    c->setFont(f);
    return c;
}

} // namespace

PanneauxDroits::PanneauxDroits(const QHash<QString, bool> &initiaux, bool mineFirst, QLineEdit *idSuc, QWidget *parent)
    : QWidget(parent), initiaux_(initiaux)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    QVBoxLayout *colonne = nullptr;
    QWidget *moi = carte(colonne);
    mineFirst_ = interrupteur(QStringLiteral("inboxMineFirst"), QStringLiteral("Ouvrir sur « À moi »"));
    mineFirst_->setChecked(mineFirst);
    colonne->addWidget(mineFirst_);
    colonne->addWidget(
        explication(QStringLiteral("Ses conversations en premier, « Toutes » juste après. Ne concerne que ce compte.")));
    v->addWidget(moi);

    v->addWidget(titre(QStringLiteral("Terrain & encaissements")));
    QWidget *terrain = carte(colonne);
    for (const LigneDroit &d : lignesDroits(PanneauDroits::Terrain)) {
        QWidget *l = nullptr;
        if (d.type == TypeLigneDroit::PointDeVente) {
            idSuc->setObjectName(QStringLiteral("champIdSuc"));
            DecorationChamp deco(d.libelle);
            deco.aide = d.explication;
            l = decorationChamp(idSuc, deco);
        } else if (d.type == TypeLigneDroit::Succursale) {
            succursales_ = new QComboBox;
            succursales_->setObjectName(QStringLiteral("choixSuccursale"));
            DecorationChamp deco(d.libelle);
            deco.aide = d.explication;
            l = decorationChamp(succursales_, deco);
            connect(succursales_, &QComboBox::activated, this,
                    [this](int i) { cityId_ = succursales_->itemData(i).toString(); });
        } else if (d.type == TypeLigneDroit::Onglets) {
            auto *b = new QPushButton;
            b->setObjectName(QStringLiteral("rangeeOnglets"));
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            auto *bh = new QHBoxLayout(b);
            bh->setContentsMargins(0, 4, 0, 4);
            auto *icone = new QLabel;
            icone->setPixmap(Icones::pixmap(QStringLiteral("view_week"), 20, KovraTheme::current().onSurfaceVariant,
                                            devicePixelRatioF()));
            bh->addWidget(icone);
            auto *textes = new QVBoxLayout;
            textes->addWidget(new QLabel(d.libelle));
            texteOnglets_ = new QLabel(texteOnglets({}));
            texteOnglets_->setObjectName(QStringLiteral("texteOnglets"));
            texteOnglets_->setWordWrap(true);
            QPalette p = texteOnglets_->palette();
            p.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
            texteOnglets_->setPalette(p);
            textes->addWidget(texteOnglets_);
            bh->addLayout(textes, 1);
            auto *chevron = new QLabel;
            chevron->setPixmap(Icones::pixmap(QStringLiteral("chevron_right"), 20,
                                              KovraTheme::current().onSurfaceVariant, devicePixelRatioF()));
            bh->addWidget(chevron);
            b->setMinimumHeight(52);
            connect(b, &QPushButton::clicked, this, &PanneauxDroits::ongletsDemandes);
            l = b;
        } else if (d.type == TypeLigneDroit::Notifications) {
            l = new QWidget;
            auto *lv = new QVBoxLayout(l);
            lv->setContentsMargins(0, 0, 0, 0);
            notif_ = interrupteur(d.cle, d.libelle);
            lv->addWidget(notif_);
            lv->addWidget(explication(d.explication));
            connect(notif_, &QCheckBox::toggled, this, &PanneauxDroits::notificationsChangees);
            l->setVisible(false);
        } else {
            l = ligne(d);
        }
        lignes_.insert(d.cle, l);
        colonne->addWidget(l);
    }
    v->addWidget(terrain);

    v->addWidget(titre(QStringLiteral("Autorisations")));
    QWidget *autorisations = carte(colonne);
    for (const LigneDroit &d : lignesDroits(PanneauDroits::Autorisations)) {
        QWidget *l = ligne(d);
        lignes_.insert(d.cle, l);
        colonne->addWidget(l);
    }
    v->addWidget(autorisations);

    appliquerCaisse();
    setConditions({});
}

QWidget *PanneauxDroits::ligne(const LigneDroit &d)
{
    auto *l = new QWidget;
    auto *lv = new QVBoxLayout(l);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(2);
    QCheckBox *c = interrupteur(d.cle, d.libelle);
    c->setChecked(initiaux_.value(d.cle, false));
    lv->addWidget(c);
    lv->addWidget(explication(d.explication));
    cases_.insert(d.cle, c);
    const QString cle = d.cle;
    connect(c, &QCheckBox::toggled, this, [this, cle](bool on) {
        if (cle == QLatin1String("canRegisterSale"))
            appliquerCaisse();
        Q_EMIT droitChange(cle, on);
    });
    return l;
}

void PanneauxDroits::appliquerCaisse()
{
    QCheckBox *vente = cases_.value(QStringLiteral("canRegisterSale"));
    QCheckBox *caisse = cases_.value(QStringLiteral("isCashier"));
    if (!vente || !caisse)
        return;
    if (!vente->isChecked() && caisse->isChecked())
        caisse->setChecked(false);
    caisse->setEnabled(vente->isChecked());
}

bool PanneauxDroits::valeur(const QString &cle) const
{
    const QCheckBox *c = cases_.value(cle);
    return c && c->isChecked();
}

QHash<QString, bool> PanneauxDroits::droits() const
{
    QHash<QString, bool> d;
    for (auto it = cases_.cbegin(); it != cases_.cend(); ++it)
        d.insert(it.key(), it.value()->isChecked());
    return d;
}

void PanneauxDroits::setValeur(const QString &cle, bool valeur)
{
    if (QCheckBox *c = cases_.value(cle))
        c->setChecked(valeur);
}

bool PanneauxDroits::mineFirst() const
{
    return mineFirst_->isChecked();
}

void PanneauxDroits::setConditions(const ConditionsDroits &conditions)
{
    conditions_ = conditions;
    conditions_.avecSuccursales = avecSuccursales_;
    for (const PanneauDroits panneau : {PanneauDroits::Terrain, PanneauDroits::Autorisations})
        for (const LigneDroit &d : lignesDroits(panneau)) {
            if (d.type == TypeLigneDroit::Notifications)
                continue;
            if (QWidget *l = lignes_.value(d.cle))
                l->setVisible(ligneOfferte(d, conditions_, initiaux_.value(d.cle, false)));
        }
}

void PanneauxDroits::setSuccursales(const QList<City> &villes, const QString &cityId)
{
    cityId_ = cityId;
    succursales_->clear();
    succursales_->addItem(QStringLiteral("— Aucune —"), QString());
    int choisi = 0;
    for (const City &v : villes) {
        succursales_->addItem(v.name, v.cityId);
        if (v.cityId == cityId)
            choisi = succursales_->count() - 1;
    }
    succursales_->setCurrentIndex(choisi);
    avecSuccursales_ = !villes.isEmpty();
    setConditions(conditions_);
}

void PanneauxDroits::setOnglets(const QStringList &cles)
{
    texteOnglets_->setText(texteOnglets(cles));
}

void PanneauxDroits::setNotifications(bool valeur, bool offerte)
{
    const QSignalBlocker bloque(notif_);
    notif_->setChecked(valeur);
    if (QWidget *l = lignes_.value(QStringLiteral("notifDiscussions")))
        l->setVisible(offerte);
}

QString PanneauxDroits::texteOnglets(const QStringList &cles)
{
    if (cles.isEmpty())
        return QStringLiteral("Par défaut selon son rôle");
    QStringList noms;
    for (const QString &cle : cles) {
        const OngletApp *o = ongletParCle(cle);
        noms.append(o ? o->libelleListe() : cle);
    }
    return noms.join(QStringLiteral(" · "));
}

} // namespace kovra
